/*
 * Gives each test a real viewer window and judges the picture drawn in it against the CPU engine.
 * The fixture opens the window and starts Direct3D on the global viewerState, and its teardown
 * expects the device to be gone from rendererState. ReadBackFrame draws the scene afresh and
 * copies the render target into plain words. CompareWithEngine then iterates the same view in the
 * engine, one point per pixel as PointOfPixel maps it, and compares a grid of pixels with black or
 * with a palette colour filtered by hand.
 */
#include "viewer_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/escape.h"
#include "engine/palette.h"
#include "viewer/render/direct3d_renderer.h"
#include "viewer/shell/run_viewer.h"
#include "viewer/shell/viewer_window.h"

namespace quorrals {

std::string ProgramDirectory() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string directory(path, length);
    // Cuts off the program name and the separator before it, so C:\tests\a.exe gives C:\tests.
    return directory.substr(0, directory.find_last_of("\\/"));
}

void ViewerWindowTest::SetUp() {
    // A window class can be registered only once per process, so the static keeps the first result
    // for all later tests.
    static bool registered = RegisterViewerClass(GetModuleHandleA(nullptr));
    ASSERT_TRUE(registered);
    ASSERT_TRUE(SetCurrentDirectoryA(ProgramDirectory().c_str()));
    // The state is global and would otherwise carry the bounds of the previous test into this one.
    viewerState = ViewerState{};
    window = CreateViewerWindow(GetModuleHandleA(nullptr));
    ASSERT_NE(window, nullptr);
    const char* failure = StartDirect3D(window);
    ASSERT_EQ(failure, nullptr) << failure;
    ShowWindow(window, SW_SHOW);
    ForgetEarlierButtonPresses();
    PumpMessages();
}

void ViewerWindowTest::TearDown() {
    // GoogleTest runs TearDown even when an ASSERT ended SetUp early, and the window is null if
    // that happened before it was made.
    if (!window) return;
    StopDirect3D(window);
    DestroyWindow(window);
    PumpMessages();  // also takes the quit message that WM_DESTROY posts
    EXPECT_EQ(rendererState.device, nullptr);
}

void ViewerWindowTest::ResizeClient(int width, int height) {
    RECT frame = {0, 0, width, height};
    AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
    // AdjustWindowRect moves left and top below zero, so the outer size is the difference of the
    // edges: with 8-pixel side borders a width of 600 gives -8 to 608, which is 616.
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    PumpMessages();
}

Frame ReadBackFrame() {
    Frame frame;
    IDirect3DDevice9* device = CompleteDevice();
    // Every failure returns a frame without words, which CompareWithEngine reports as "no frame".
    if (!device) return frame;
    DrawScene();
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DSURFACE_DESC desc;
    if (FAILED(device->GetRenderTarget(0, &target))) return frame;
    target->GetDesc(&desc);
    // GetRenderTargetData needs a system-memory surface of the same size and format as the target,
    // hence the values taken from its description.
    if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                      D3DPOOL_SYSTEMMEM, &copy, nullptr)) &&
        SUCCEEDED(device->GetRenderTargetData(target, copy))) {
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
            frame.width = desc.Width;
            frame.height = desc.Height;
            frame.words.resize(std::size_t{desc.Width} * desc.Height);
            for (UINT y = 0; y < desc.Height; ++y) {
                // Pitch counts bytes and may exceed four times the width, so each row is found
                // from the pitch and not by running on from the last one.
                const auto* row = reinterpret_cast<const std::uint32_t*>(
                    static_cast<const std::uint8_t*>(locked.pBits) + std::size_t{y} * locked.Pitch);
                for (UINT x = 0; x < desc.Width; ++x) frame.words[y * desc.Width + x] = row[x] & 0xFFFFFFu;
            }
            copy->UnlockRect();
        }
    }
    if (copy) copy->Release();
    target->Release();
    return frame;
}

PlanePoint PointOfPixel(const ViewBounds& bounds, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height) {
    // Pixel 450 of 600 in a view from -2 to 1 gives u = 0.75 and the point 0.25; u stays below 1,
    // so x2 itself is not reached.
    double u = static_cast<double>(x) / width;
    double v = static_cast<double>(y) / height;
    return {bounds.x1 + u * (bounds.x2 - bounds.x1), bounds.y1 + v * (bounds.y2 - bounds.y1)};
}

namespace {

// The palette texture sampled with linear filtering and wrapping at u = mu / 240: texel i is
// centred on u = (i + 0.5) / 12.
std::uint32_t SampledPaletteColour(double mu) {
    // For mu = 20 this gives t = 0.5, an equal mix of entries 0 and 1; for mu = 0 it gives -0.5,
    // an equal mix of entries 11 and 0.
    double t = mu / 240.0 * 12.0 - 0.5;
    double first = std::floor(t);
    double f = t - first;
    // fmod keeps the sign of its argument, so 12 is added before the second fmod: -1 becomes 11.
    int i = static_cast<int>(std::fmod(std::fmod(first, 12.0) + 12.0, 12.0));
    std::uint32_t a = kPalette[i];
    std::uint32_t b = kPalette[(i + 1) % 12];
    std::uint32_t word = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        double ca = (a >> shift) & 0xFF;
        double cb = (b >> shift) & 0xFF;
        word |= static_cast<std::uint32_t>(std::lround(ca + (cb - ca) * f)) << shift;
    }
    return word;
}

// Takes the largest difference of the three channels, not their sum: 0x102030 and 0x122130 are 2
// apart.
int ChannelDistance(std::uint32_t a, std::uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

constexpr int kMargin = 2;  // neighbours that must agree on inside or outside
constexpr int kColourTolerance = 6;
// Counts up to 20 are compared by colour, 21 to 60 only for not being black, and longer ones not
// at all.
constexpr std::uint32_t kLongestColoured = 20;
constexpr std::uint32_t kLongestChecked = 60;

void Record(Comparison& result, std::uint32_t x, std::uint32_t y, std::uint32_t actual, const char* expected,
            std::uint32_t count) {
    ++result.wrong;
    // Later mistakes only raise the count; the text stays with the first one.
    if (!result.firstWrong.empty()) return;
    char text[160];
    std::snprintf(text, sizeof text, "pixel (%u, %u): 0x%06X, expected %s, count %u", x, y, actual, expected, count);
    result.firstWrong = text;
}

}  // namespace

Comparison CompareWithEngine(const Frame& frame, const ViewBounds& bounds, std::uint32_t detail,
                             std::uint32_t steadyCounts) {
    Comparison result;
    if (frame.words.empty()) {
        result.wrong = 1;
        result.firstWrong = "no frame";
        return result;
    }
    // An escape within detail iterations is the same in the longer run, so one run serves both.
    const std::uint32_t steadyDetail =
        !steadyCounts ? detail : detail > UINT32_MAX / 2 ? UINT32_MAX : 2 * detail;
    const EscapeParams params{true, 0.0, 0.0, steadyDetail};
    const std::uint32_t w = frame.width;
    const std::uint32_t h = frame.height;
    std::vector<EscapeResult> points(std::size_t{w} * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            PlanePoint c = PointOfPixel(bounds, x, y, w, h);
            points[y * w + x] = IterateEscape(params, c.x, c.y);
        }
    }
    // The run may go on to steadyDetail, but the picture stops at detail: with a detail of 200, a
    // point that escapes after 250 steps counts as inside.
    auto inside = [&](std::uint32_t x, std::uint32_t y) { return points[y * w + x].count >= detail; };
    // Looks at every third pixel each way. The margin is added to y, because subtracting it from
    // an unsigned height below 2 would wrap round.
    for (std::uint32_t y = kMargin; y + kMargin < h; y += 3) {
        for (std::uint32_t x = kMargin; x + kMargin < w; x += 3) {
            bool here = inside(x, y);
            bool clear = true;
            for (int dy = -kMargin; dy <= kMargin && clear; ++dy) {
                for (int dx = -kMargin; dx <= kMargin && clear; ++dx) {
                    // A negative offset turns into a large unsigned number, and the sum wraps back
                    // to the neighbour's position; the margin keeps it within the frame.
                    clear = inside(x + dx, y + dy) == here;
                    if (!clear || !steadyCounts) continue;
                    std::uint32_t a = points[y * w + x].count;
                    std::uint32_t b = points[(y + dy) * w + (x + dx)].count;
                    clear = here ? a == steadyDetail && b == steadyDetail
                                 : (a > b ? a - b : b - a) <= steadyCounts;
                }
            }
            if (!clear) continue;
            const EscapeResult& p = points[y * w + x];
            std::uint32_t expected = 0;
            if (!here) {
                // Long orbits part ways between single and double precision: of those only
                // that they escaped is checked, and the longest are left out.
                if (p.count > kLongestChecked) continue;
                if (p.count > kLongestColoured) {
                    ++result.coloured;
                    if (frame.At(x, y) == 0) Record(result, x, y, 0, "not black", p.count);
                    continue;
                }
                expected = SampledPaletteColour(SmoothEscapeValue(p.count, p.re, p.im));
                // Pixels skipped above enter neither total, so a test can demand a minimum number
                // of real comparisons.
                ++result.coloured;
            } else {
                ++result.inside;
            }
            if (ChannelDistance(frame.At(x, y), expected) > kColourTolerance) {
                char colour[16];
                std::snprintf(colour, sizeof colour, "0x%06X", expected);
                Record(result, x, y, frame.At(x, y), colour, p.count);
            }
        }
    }
    return result;
}

}  // namespace quorrals

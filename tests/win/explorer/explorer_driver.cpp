/*
 * Captures what the explorer shows, has the engine compute the picture expected for the same
 * settings, and compares the two word by word. Pictures from the back buffer, the screen and the
 * engine share one form, 0x00RRGGBB words with the bottom row first, so no comparison has to
 * convert. The frame and title recorders are fed by callbacks that carry no object, so each finds
 * its recorder through a file-level pointer, which allows one live recorder of each kind at a
 * time.
 */
#include "tests/win/explorer/explorer_driver.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <sstream>

#include "engine/image/image.h"
#include "engine/palette.h"
#include "engine/explorer_picture.h"
#include "explorer/runtime_state.h"
#include "present/swap_observer.h"

namespace quorrals {

namespace {

FrameRecorder* activeRecorder = nullptr;
TitleRecorder* activeTitles = nullptr;

// The back buffer holds bytes red, green, blue, alpha with the bottom row first.
Picture ReadBackBuffer() {
    Picture picture;
    picture.width = explorerSettings.width;
    picture.height = explorerSettings.height;
    picture.words.resize(std::size_t{picture.width} * picture.height);
    // With a zero width or height there is no storage for OpenGL to write to.
    if (picture.words.empty()) return picture;
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, static_cast<GLsizei>(picture.width), static_cast<GLsizei>(picture.height),
                 GL_RGBA, GL_UNSIGNED_BYTE, picture.words.data());
    // Bytes 12 34 56 FF read as the little-endian word 0xFF563412; the mask drops alpha and the
    // swap gives 0x123456.
    for (std::uint32_t& word : picture.words) word = SwapRedBlue(word & 0xFFFFFFu);
    return picture;
}

}  // namespace

// The engine choice is overridden on a copy, so the expected picture does not depend on the engine
// under test and the caller's settings stay as they were.
Picture EnginePicture(const ExplorerSettings& settings) {
    ExplorerSettings display = settings;
    display.engine = RenderEngine::Gdi;
    Picture picture;
    picture.width = settings.width;
    picture.height = settings.height;
    picture.words.resize(std::size_t{picture.width} * picture.height);
    ComputeImage(PictureOfSettings(display, picture.width, picture.height), picture.words.data());
    return picture;
}

std::size_t Differences(const Picture& actual, const Picture& expected, std::string* first) {
    if (actual.width != expected.width || actual.height != expected.height) {
        std::ostringstream text;
        text << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
             << "x" << expected.height;
        *first = text.str();
        // One more than either picture holds, so a size mismatch never counts as 0, even when both
        // have no pixels.
        return std::max(actual.words.size(), expected.words.size()) + 1;
    }
    std::size_t count = 0;
    for (std::size_t i = 0; i < actual.words.size(); ++i) {
        if (actual.words[i] == expected.words[i]) continue;
        if (count++ == 0) {
            std::ostringstream text;
            // Index 5 in a picture 4 wide and 3 high is column 1, row 3 - 1 - 5 / 4 = 1 from the
            // top.
            text << std::hex << "column " << std::dec << i % actual.width << " row from top "
                 << actual.height - 1 - i / actual.width << std::hex << ": 0x" << actual.words[i]
                 << ", expected 0x" << expected.words[i];
            *first = text.str();
        }
    }
    return count;
}

void ExpectPicture(const Picture& actual, const Picture& expected, const char* what) {
    std::string first;
    EXPECT_EQ(Differences(actual, expected, &first), 0u) << what << ", first at " << first;
}

// The pointer is set before the observer is installed and cleared after it is removed, because
// Observe dereferences it unchecked.
FrameRecorder::FrameRecorder() {
    activeRecorder = this;
    SetSwapObserver(Observe);
}

FrameRecorder::~FrameRecorder() {
    SetSwapObserver(nullptr);
    activeRecorder = nullptr;
}

// Counting restarts, so the next swap is frame 1 in both wanted and Kept.
void FrameRecorder::Reset(std::set<int> wanted) {
    swaps = 0;
    last = {};
    kept.clear();
    wanted_ = std::move(wanted);
}

// A frame that was not kept yields an empty picture. A kept one is returned by reference into the
// list that Reset clears.
const Picture& FrameRecorder::Kept(int frame) const {
    static const Picture none;
    for (const auto& [number, picture] : kept) {
        if (number == frame) return picture;
    }
    return none;
}

void FrameRecorder::Observe(HDC) {
    FrameRecorder& self = *activeRecorder;
    ++self.swaps;
    self.last = ReadBackBuffer();
    if (self.wanted_.count(self.swaps) != 0) self.kept.emplace_back(self.swaps, self.last);
}

// Copies from the screen rather than the window's own device context, so whatever covers the
// client area is captured too.
Picture CaptureClientArea(HWND window) {
    RECT client;
    GetClientRect(window, &client);
    POINT origin = {0, 0};
    ClientToScreen(window, &origin);
    Picture picture;
    picture.width = static_cast<std::uint32_t>(client.right);
    picture.height = static_cast<std::uint32_t>(client.bottom);
    picture.words.resize(std::size_t{picture.width} * picture.height);
    if (picture.words.empty()) return picture;

    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = client.right;
    info.bmiHeader.biHeight = client.bottom;  // bottom-up, like the pictures
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, client.right, client.bottom, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch the copy; the flush completes it before the bits are read directly.
    GdiFlush();
    const auto* words = static_cast<const std::uint32_t*>(bits);
    for (std::size_t i = 0; i < picture.words.size(); ++i) picture.words[i] = words[i] & 0xFFFFFFu;
    // The section must leave the device context before it can be deleted, and its bits go with it,
    // hence the copy above.
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(section);
    ReleaseDC(nullptr, screen);
    return picture;
}

TitleRecorder::TitleRecorder(HWND window, int controlToRead)
    : window_(window), control_(controlToRead) {
    activeTitles = this;
    // The hook covers the calling thread only, so the recorder must be created on the thread that
    // owns the window.
    hook_ = SetWindowsHookExA(WH_CALLWNDPROC, Hook, nullptr, GetCurrentThreadId());
}

TitleRecorder::~TitleRecorder() {
    UnhookWindowsHookEx(hook_);
    activeTitles = nullptr;
}

// Runs before the window procedure gets the message, so the control's text is the one at the
// moment the title is being set. With a nonzero control, titles and controlTexts grow together and
// match by index.
LRESULT CALLBACK TitleRecorder::Hook(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && activeTitles != nullptr && sent->hwnd == activeTitles->window_ &&
        sent->message == WM_SETTEXT) {
        activeTitles->titles.emplace_back(reinterpret_cast<const char*>(sent->lParam));
        if (activeTitles->control_ != 0) {
            activeTitles->controlTexts.push_back(
                ControlText(explorerRuntime.configWindow, activeTitles->control_));
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The adjusted rectangle starts at negative coordinates: with borders of 8 and a top of 31,
// 640x480 becomes -8..648 by -31..488, which is 656x519.
SIZE OuterSize(int width, int height) {
    RECT outer = {0, 0, width, height};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// The OpenGL context is carried over the reset, since clearing its handle would lose a context
// that still exists.
void ResetExplorerState() {
    const HGLRC context = explorerRuntime.glContext;
    const bool contextExists = explorerRuntime.glContextExists;
    explorerSettings = ExplorerSettings{};
    explorerRuntime = ExplorerRuntime{};
    explorerRuntime.glContext = context;
    explorerRuntime.glContextExists = contextExists;
}

}  // namespace quorrals

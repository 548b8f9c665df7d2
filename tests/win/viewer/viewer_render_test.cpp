// The viewer's drawn frames against the CPU engine, the keys, and the Direct3D set through
// resizes, minimising and a lost device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/escape.h"
#include "viewer/render/constant_writes.h"
#include "viewer/render/direct3d_renderer.h"
#include "viewer/shell/run_viewer.h"
#include "viewer/shell/viewer_window.h"
#include "viewer_test_support.h"

namespace quorrals {

namespace {

using ViewerRender = ViewerWindowTest;

// Reads one frame back and compares it with the engine's result for the same bounds and iteration
// count. The last check keeps the comparison from passing on nothing: with fewer than
// minimumCompared pixels counted as inside or coloured it fails even when none is wrong. A failed
// ASSERT ends this helper, not the test that called it.
void ExpectMatchesEngine(const ViewBounds& bounds, std::uint32_t detail, int minimumCompared = 1000) {
    Frame frame = ReadBackFrame();
    ASSERT_EQ(frame.width, viewerState.width);
    ASSERT_EQ(frame.height, viewerState.height);
    Comparison comparison = CompareWithEngine(frame, bounds, detail);
    EXPECT_EQ(comparison.wrong, 0) << comparison.firstWrong;
    EXPECT_GE(comparison.inside + comparison.coloured, minimumCompared);
}

TEST_F(ViewerRender, DefaultViewMatchesTheEngine) {
    ExpectMatchesEngine(ViewBounds{}, 200);
}

TEST_F(ViewerRender, PanAndIterationKeys) {
    // Only the exact characters are keys: not their upper case, not a code whose low byte is one.
    for (WPARAM code : {WPARAM{'W'}, WPARAM{'+'}, WPARAM{0x100 + 'w'}, WPARAM{0x100 + '='}}) {
        // 0x100 + 'w' is 0x177, whose low byte 0x77 is 'w': a handler that cut the code down to a
        // char would take it for the key.
        SendMessageA(window, WM_CHAR, code, 0);
    }
    EXPECT_EQ(viewerState.bounds.y1, -1.0);
    EXPECT_EQ(viewerState.iterations, 200);

    // Each key moves the view by a quarter of its extent: the height of 2 takes y1 from -1.0 to
    // -1.5, the width of 3 takes x1 from -2.0 to -1.25.
    SendMessageA(window, WM_CHAR, 'w', 0);
    SendMessageA(window, WM_CHAR, 'd', 0);
    EXPECT_EQ(viewerState.bounds.y1, -1.5);
    EXPECT_EQ(viewerState.bounds.x1, -1.25);
    ExpectMatchesEngine(viewerState.bounds, 200);

    SendMessageA(window, WM_CHAR, '=', 0);
    EXPECT_EQ(viewerState.iterations, 400);
    ExpectMatchesEngine(viewerState.bounds, 400);
}

TEST_F(ViewerRender, CountsAboveOneLoopOf255AreHonoured) {
    // In the valley between the main body and the large disc many points escape only after
    // hundreds of iterations.
    viewerState.bounds = {-0.75, -0.74, 0.113 - 0.01 / 3, 0.113 + 0.01 / 3};
    // The bounds and the count are written past the key handling, so both constants are sent to
    // the device by hand before the frame is read back.
    viewerState.iterations = 1000;
    SendViewConstant(CompleteDevice(), viewerState.bounds);
    SendIterationConstants(CompleteDevice(), viewerState.iterations);
    Frame frame = ReadBackFrame();
    ASSERT_FALSE(frame.words.empty());

    const EscapeParams params{true, 0.0, 0.0, 1000};
    int late = 0;
    int lateBlack = 0;
    // Every fourth pixel in both directions keeps the double-precision loop short: a 600 by 400
    // frame gives 150 * 100 = 15000 samples.
    for (std::uint32_t y = 0; y < frame.height; y += 4) {
        for (std::uint32_t x = 0; x < frame.width; x += 4) {
            PlanePoint c = PointOfPixel(viewerState.bounds, x, y, frame.width, frame.height);
            EscapeResult p = IterateEscape(params, c.x, c.y);
            // The range stays well clear of 255 below and of the limit of 1000 above, so a small
            // difference in the count between shader and engine does not change what the pixel
            // proves.
            if (p.count > 300 && p.count < 700) {
                ++late;
                if (frame.At(x, y) == 0) ++lateBlack;
            }
        }
    }
    // Without enough late points the ratio below would say nothing; with none at all it would hold
    // as 0 <= 0.
    ASSERT_GE(late, 100);
    // A shader that stopped after 255 iterations would draw every one of them black; single
    // precision lets a few orbits stay inside longer.
    EXPECT_LE(lateBlack * 5, late) << lateBlack << " of " << late << " late escapes drawn black";
}

TEST_F(ViewerRender, ZeroAndNegativeCountsDrawBlack) {
    // The last value is the smallest 32-bit integer, written as a difference because 2147483648
    // does not fit an int before the minus sign applies.
    for (std::int32_t count : {0, -1, -2147483647 - 1}) {
        SendIterationConstants(CompleteDevice(), count);
        Frame frame = ReadBackFrame();
        ASSERT_FALSE(frame.words.empty());
        std::size_t black = 0;
        for (std::uint32_t word : frame.words) black += word == 0;
        EXPECT_EQ(black, frame.words.size()) << "count " << count;
    }
}

// The client area goes from 3:2 to 2:1 while the bounds stay 3 by 2, so a renderer that fitted the
// view to the window's shape would fail here.
TEST_F(ViewerRender, ResizeMakesTheSetAnewAndKeepsTheBounds) {
    ResizeClient(800, 400);
    EXPECT_EQ(viewerState.width, 800u);
    EXPECT_EQ(viewerState.height, 400u);
    ASSERT_NE(CompleteDevice(), nullptr);
    EXPECT_EQ(viewerState.bounds.x1, -2.0);
    EXPECT_EQ(viewerState.bounds.x2, 1.0);
    EXPECT_EQ(viewerState.bounds.y1, -1.0);
    EXPECT_EQ(viewerState.bounds.y2, 1.0);
    // The same region stretched over the wider client area.
    ExpectMatchesEngine(viewerState.bounds, 200);
}

TEST_F(ViewerRender, DestroyingTheWindowReleasesTheSet) {
    DestroyWindow(window);
    // The handle is dead from here on and is cleared so that nothing uses it again.
    window = nullptr;
    EXPECT_EQ(rendererState.device, nullptr);
    EXPECT_EQ(rendererState.direct3d, nullptr);
    EXPECT_EQ(CompleteDevice(), nullptr);
    MSG message;
    // Besides proving that the quit message was posted, this takes it out of the thread's queue,
    // where a later test's message loop would otherwise meet it.
    EXPECT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The keys pressed while there is no device change the view state alone; the frame after the
// restore shows whether the new device was given that state.
TEST_F(ViewerRender, MinimisedWindowHasNoSetUntilRestored) {
    ShowWindow(window, SW_MINIMIZE);
    PumpMessages();
    ASSERT_EQ(viewerState.width, 0u);
    EXPECT_EQ(rendererState.device, nullptr);
    EXPECT_EQ(CompleteDevice(), nullptr);
    // Keys and paints still work on the view, and touch no device.
    SendMessageA(window, WM_CHAR, 's', 0);
    SendMessageA(window, WM_CHAR, '-', 0);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(viewerState.bounds.y1, -0.5);

    ShowWindow(window, SW_RESTORE);
    PumpMessages();
    ASSERT_EQ(viewerState.width, 600u);
    ASSERT_NE(CompleteDevice(), nullptr);
    // 100 is the count after '-' halved 200 while the window was minimised.
    ExpectMatchesEngine(viewerState.bounds, 100);
}

// The shader file is looked up in the current directory, so moving to a folder without one makes
// the set-up fail part of the way. The device then exists although the set is not complete, which
// is why drawing has to ask CompleteDevice() and not look at the device pointer.
TEST_F(ViewerRender, FailedRecreationSkipsDrawingUntilTheNextGoodResize) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    ASSERT_TRUE(SetCurrentDirectoryA(temp));  // no shader file here
    ResizeClient(640, 400);
    EXPECT_FALSE(rendererState.complete);
    EXPECT_NE(rendererState.device, nullptr);  // the set stopped at the shader step
    EXPECT_EQ(CompleteDevice(), nullptr);
    SendMessageA(window, WM_CHAR, 'a', 0);
    SendMessageA(window, WM_CHAR, '=', 0);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // A quarter of the width of 3 to the left of -2.0; the key counted although nothing could be
    // drawn.
    EXPECT_EQ(viewerState.bounds.x1, -2.75);

    // The directory must be back before the resize, because it is the resize that loads the shader
    // again.
    ASSERT_TRUE(SetCurrentDirectoryA(ProgramDirectory().c_str()));
    ResizeClient(600, 400);
    ASSERT_NE(CompleteDevice(), nullptr);
    // The 400 iterations come from the '=' pressed while the set was incomplete.
    ExpectMatchesEngine(viewerState.bounds, 400);
}

// The calls a set-up makes on the Direct3D object, seen by replacing entries of its method table,
// which every object of the library shares.
namespace direct3d_calls {

using GetDisplayMode = HRESULT(WINAPI*)(IDirect3D9*, UINT, D3DDISPLAYMODE*);
using GetDeviceCaps = HRESULT(WINAPI*)(IDirect3D9*, UINT, D3DDEVTYPE, D3DCAPS9*);
using CreateDevice = HRESULT(WINAPI*)(IDirect3D9*, UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                      IDirect3DDevice9**);
// Positions in the method table of IDirect3D9.
constexpr int kGetDisplayModeSlot = 8;
// Slots count from 0 and include the three IUnknown methods at the front; the interface's declared
// order fixes them.
constexpr int kGetDeviceCapsSlot = 14;
constexpr int kCreateDeviceSlot = 16;

// The replacements are plain functions with no place for a context, so what they record and the
// pointers they forward to live at namespace scope.
std::vector<std::string> names;
D3DDISPLAYMODE mode;
DWORD behaviour = 0;
D3DPRESENT_PARAMETERS parameters;
void** table = nullptr;
// In the order display mode, device caps, create device; Install, Remove and the three
// replacements all rely on these indices.
void* original[3];

HRESULT WINAPI RecordDisplayMode(IDirect3D9* self, UINT adapter, D3DDISPLAYMODE* result) {
    names.push_back("GetAdapterDisplayMode");
    HRESULT hr = reinterpret_cast<GetDisplayMode>(original[0])(self, adapter, result);
    // Copied after the forwarded call, since that call is what fills it.
    mode = *result;
    return hr;
}

HRESULT WINAPI RecordDeviceCaps(IDirect3D9* self, UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) {
    names.push_back("GetDeviceCaps");
    return reinterpret_cast<GetDeviceCaps>(original[1])(self, adapter, type, caps);
}

HRESULT WINAPI RecordCreateDevice(IDirect3D9* self, UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                                  D3DPRESENT_PARAMETERS* given, IDirect3DDevice9** device) {
    names.push_back("CreateDevice");
    behaviour = flags;
    // Copied before the forwarded call: CreateDevice may write the size and format it chose back
    // into the structure, and the test wants what the caller passed.
    parameters = *given;
    return reinterpret_cast<CreateDevice>(original[2])(self, adapter, type, window, flags, given, device);
}

// The table may lie in read-only memory, so the page is made writable for the one store and then
// gets its former protection back.
void Patch(int slot, void* function) {
    DWORD old = 0;
    VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &old);
    table[slot] = function;
    VirtualProtect(&table[slot], sizeof(void*), old, &old);
}

void Install(IDirect3D9* direct3d) {
    names.clear();
    // A COM object begins with the pointer to its method table.
    table = *reinterpret_cast<void***>(direct3d);
    // All three originals are saved before the first patch. Saved afterwards, they would be the
    // replacements themselves, and a forwarded call would never end.
    original[0] = table[kGetDisplayModeSlot];
    original[1] = table[kGetDeviceCapsSlot];
    original[2] = table[kCreateDeviceSlot];
    Patch(kGetDisplayModeSlot, reinterpret_cast<void*>(&RecordDisplayMode));
    Patch(kGetDeviceCapsSlot, reinterpret_cast<void*>(&RecordDeviceCaps));
    Patch(kCreateDeviceSlot, reinterpret_cast<void*>(&RecordCreateDevice));
}

void Remove() {
    Patch(kGetDisplayModeSlot, original[0]);
    Patch(kGetDeviceCapsSlot, original[1]);
    Patch(kCreateDeviceSlot, original[2]);
}

}  // namespace direct3d_calls

// The probe object serves only to reach the table; the object that RecreateDirect3D makes for
// itself shares it and so runs into the replacements. They are removed before the checks that
// follow, since a failing ASSERT would return with the table still patched.
TEST_F(ViewerRender, DeviceTypeIsChosenBeforeTheDisplayModeIsRead) {
    IDirect3D9* probe = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(probe, nullptr);
    direct3d_calls::Install(probe);
    RecreateDirect3D(window);
    direct3d_calls::Remove();
    probe->Release();
    ASSERT_NE(CompleteDevice(), nullptr);

    EXPECT_EQ(direct3d_calls::names,
              (std::vector<std::string>{"GetDeviceCaps", "GetAdapterDisplayMode", "CreateDevice"}));
    EXPECT_EQ(direct3d_calls::behaviour, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    // Compared byte by byte, so the structure is cleared first. Whatever is not set below must
    // have been passed as zero, among it the back buffer's width, height and count and the device
    // window.
    D3DPRESENT_PARAMETERS expected;
    std::memset(&expected, 0, sizeof expected);
    expected.BackBufferFormat = direct3d_calls::mode.Format;
    expected.SwapEffect = D3DSWAPEFFECT_DISCARD;
    expected.Windowed = TRUE;
    EXPECT_EQ(std::memcmp(&direct3d_calls::parameters, &expected, sizeof expected), 0);
}

// The flag is set by hand, as no real loss can be provoked here; one pass of the loop has to clear
// it and build a complete set. The 'w' beforehand moves the view off its default, so the final
// comparison also shows that the bounds outlived the old device.
TEST_F(ViewerRender, LostDeviceIsMadeAnewByTheLoop) {
    SendMessageA(window, WM_CHAR, 'w', 0);
    rendererState.lost = true;  // as after Present reported D3DERR_DEVICELOST
    EXPECT_EQ(CompleteDevice(), nullptr);
    // A clock that stands still is enough, as the frame rate plays no part here.
    FrameRateMeter meter([] { return std::uint32_t{0}; });
    EXPECT_TRUE(ViewerLoopPass(window, meter));
    EXPECT_FALSE(rendererState.lost);
    ASSERT_NE(CompleteDevice(), nullptr);
    ExpectMatchesEngine(viewerState.bounds, 200);
}

}  // namespace

}  // namespace quorrals

/*
 * Starts the viewer and drives it by polling: a pass handles at most one message, tries to bring
 * back a lost device and then zooms one step if a button is held. Polling lets a held button go on
 * zooming without new messages. The window procedure changes the same viewerState while messages
 * are dispatched, so each zoom step reads the size and bounds afresh.
 */
#include "viewer/shell/run_viewer.h"

#include <cstdio>
#include <optional>

#include "viewer/render/constant_writes.h"
#include "viewer/render/direct3d_renderer.h"
#include "viewer/render/failure_texts.h"
#include "viewer/shell/viewer_navigation.h"
#include "viewer/shell/viewer_window.h"

namespace quorrals {

namespace {

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

std::uint32_t TickCount() { return GetTickCount(); }

// The low bit reports a press since the last query, so even a click shorter than one pass zooms.
bool ButtonHeld(int button) { return GetAsyncKeyState(button) != 0; }

// The meter ticks only here, so the rate in the title counts zoom frames and not repaints or key
// presses.
void ContinuousZoomStep(HWND window, FrameRateMeter& meter) {
    // Both buttons are queried before either is judged; otherwise a right press made during a left
    // zoom could stay recorded and zoom out later.
    bool rightHeld = ButtonHeld(VK_RBUTTON);
    bool leftHeld = ButtonHeld(VK_LBUTTON);
    std::optional<double> factor = ZoomFactorFor(leftHeld, rightHeld);
    if (!factor) return;
    POINT cursor;
    if (!GetCursorPos(&cursor) || !ScreenToClient(window, &cursor)) return;
    // This also turns away a client area of width or height 0, by which ZoomStep would divide.
    if (!CursorInClient(cursor.x, cursor.y, viewerState.width, viewerState.height)) return;

    viewerState.bounds = ZoomStep(viewerState.bounds, cursor.x, cursor.y, viewerState.width,
                                  viewerState.height, *factor);
    // The bounds must reach the shader before the frame is drawn, or it would show the previous
    // view.
    SendViewConstant(CompleteDevice(), viewerState.bounds);
    RenderFrame();
    meter.Tick();
    char title[100];
    std::snprintf(title, sizeof title, "%s%s", kZoomTitlePrefix, meter.Text());
    SetWindowTextA(window, title);
}

// Once the display is back after a lost device, the set is made anew as on a resize.
void RecoverLostDevice(HWND window) {
    if (!rendererState.lost || !LostDeviceRecoverable()) return;
    RecreateDirect3D(window);
    RenderFrame();
}

}  // namespace

bool RegisterViewerClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ViewerWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MAIN_ICON");
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = kViewerClassName;
    return RegisterClassExA(&windowClass) != 0;
}

HWND CreateViewerWindow(HINSTANCE instance) {
    // AdjustWindowRect moves the edges outward from the client area, so left and top become
    // negative and the window size is the difference of the edges.
    RECT frame = {0, 0, static_cast<LONG>(viewerState.width), static_cast<LONG>(viewerState.height)};
    AdjustWindowRect(&frame, kWindowStyle, FALSE);
    return CreateWindowExA(0, kViewerClassName, kViewerTitle, kWindowStyle, 0, 0,
                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                           instance, nullptr);
}

void ForgetEarlierButtonPresses() {
    ButtonHeld(VK_RBUTTON);
    ButtonHeld(VK_LBUTTON);
}

bool ViewerLoopPass(HWND window, FrameRateMeter& meter) {
    MSG message;
    // GetMessageA blocks on an empty queue, so it is called only when a message is already
    // waiting.
    if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        BOOL got = GetMessageA(&message, nullptr, 0, 0);
        // 0 stands for WM_QUIT and -1 for an error; after an error the pass goes on without
        // dispatching anything.
        if (got == 0) return false;
        if (got > 0) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    RecoverLostDevice(window);
    ContinuousZoomStep(window, meter);
    return true;
}

const char* RunViewer(HINSTANCE instance) {
    if (!RegisterViewerClass(instance)) return FailureText(ViewerFailure::WindowClass);
    HWND window = CreateViewerWindow(instance);
    if (const char* failure = StartDirect3D(window)) return failure;
    ShowWindow(window, SW_SHOW);
    ForgetEarlierButtonPresses();

    FrameRateMeter meter(TickCount);
    while (ViewerLoopPass(window, meter)) {
    }

    StopDirect3D(window);
    return nullptr;
}

}  // namespace quorrals

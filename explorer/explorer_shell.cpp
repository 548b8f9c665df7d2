#include "explorer/explorer_shell.h"

#include "explorer/engine_fallback.h"
#include "explorer/main_window.h"
#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "explorer/window_texts.h"
#include "present/opengl_target.h"
#include "present/render_target.h"

namespace quorrals {

namespace {

constexpr DWORD kMainWindowStyle = WS_OVERLAPPEDWINDOW;

// No class style: no private device context, no redraw on resize, no double clicks (a second
// press is a second zoom). No background brush: only PresentImage paints the client area.
bool RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MAIN_ICON");
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kMainWindowClass;
    return RegisterClassExA(&windowClass) != 0;
}

// Hidden, at the top-left corner of the screen, with a client area of the settings' size.
HWND CreateMainWindow(HINSTANCE instance) {
    RECT outer = {0, 0, explorerSettings.width, explorerSettings.height};
    AdjustWindowRect(&outer, kMainWindowStyle, FALSE);
    return CreateWindowExA(0, kMainWindowClass, kMainWindowTitle, kMainWindowStyle, 0, 0,
                           outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                           instance, nullptr);
}

}  // namespace

bool StartExplorer(HINSTANCE instance) {
    if (!RegisterMainWindowClass(instance)) return false;
    explorerRuntime.mainWindow = CreateMainWindow(instance);
    if (explorerRuntime.mainWindow == nullptr) {
        // Nothing to show and nothing to end: no message loop would ever see a quit message.
        UnregisterClassA(kMainWindowClass, instance);
        return false;
    }
    const HWND window = explorerRuntime.mainWindow;
    if (explorerSettings.engine == RenderEngine::OpenGL && !InitOpenGL(window)) {
        FallBackToGdi(window);
    }
    explorerRuntime.currentTarget = CreateRenderTarget(window);
    ShowWindow(window, SW_SHOW);
    return true;
}

void RunMessageLoop() {
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageA(explorerRuntime.dialogForMessages, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

void StopExplorer(HINSTANCE instance) {
    DestroyRenderTarget(explorerRuntime.currentTarget);
    explorerRuntime.currentTarget = 0;
    ReleasePictureBuffer();
    // The OpenGL context ends with the process.
    UnregisterClassA(kMainWindowClass, instance);
}

int RunExplorer(HINSTANCE instance) {
    if (StartExplorer(instance)) {
        RunMessageLoop();
        StopExplorer(instance);
    }
    return 0;
}

}  // namespace quorrals

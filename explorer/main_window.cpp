// Dispatch of the main window's messages to the navigation commands, the picture computation, the
// render targets and the configuration window. Every message handled here still gets default
// processing, except WM_DESTROY.
#include "explorer/main_window.h"

#include "config/config_window.h"
#include "engine/escape.h"
#include "explorer/engine_fallback.h"
#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "navigation/navigation_commands.h"
#include "present/opengl_target.h"
#include "present/render_target.h"

namespace quorrals {

namespace {

// Client positions and sizes: the low and high words of lParam, each unsigned 16-bit.
std::uint16_t LowWord(LPARAM lParam) { return static_cast<std::uint16_t>(lParam & 0xFFFF); }
std::uint16_t HighWord(LPARAM lParam) {
    return static_cast<std::uint16_t>((lParam >> 16) & 0xFFFF);
}

// A new context starts without textures, so the target is replaced along with it. Should OpenGL
// fail here (after the user switched back to it, say) the window carries on with GDI, as it does
// when OpenGL fails at start-up, rather than drawing nothing.
void RecreateOpenGlTarget(HWND window) {
    if (explorerRuntime.currentTarget != 0) DestroyRenderTarget(explorerRuntime.currentTarget);
    explorerRuntime.currentTarget = 0;
    if (InitOpenGL(window)) {
        explorerRuntime.currentTarget = CreateRenderTarget(window);
        SetPixelProjection();
        return;
    }
    FallBackToGdi(window);
    explorerRuntime.currentTarget = CreateRenderTarget(window);
}

// Every size change, minimising included (0 x 0): the picture is computed again at the new size.
void HandleResize(HWND window, LPARAM lParam) {
    explorerSettings.width = LowWord(lParam);
    explorerSettings.height = HighWord(lParam);
    if (explorerSettings.engine == RenderEngine::OpenGL) RecreateOpenGlTarget(window);
    ShowSize(explorerSettings.width, explorerSettings.height);
    SizeRenderTarget(window, explorerRuntime.currentTarget);
    RefreshImage();
    PresentImage(window);
}

// Characters are matched exactly: upper-case letters and "+" are no commands.
void HandleCharacter(HWND window, WPARAM character) {
    switch (character) {
        case '=':
            DoubleDetail(window);
            break;
        case '-':
            HalveDetail(window);
            break;
        case 'w':
        case 'a':
        case 's':
        case 'd':
            PanView(window, static_cast<char>(character));
            break;
        case '\r':
            if (IsConfigOpen()) break;
            OpenConfigWindow(explorerRuntime.mainWindow);
            RefreshImage();
            PresentImage(window);
            break;
        default:
            break;
    }
}

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            HandleResize(window, lParam);
            break;
        case WM_PAINT:
            // Only the picture already held: repainting never recomputes.
            PresentImage(window);
            break;
        case WM_CHAR:
            HandleCharacter(window, wParam);
            break;
        case WM_MOUSEMOVE:
            if (IsConfigOpen()) {
                ShowPixelInfo(ProbePixel(explorerSettings, LowWord(lParam), HighWord(lParam)));
            }
            break;
        case WM_LBUTTONDOWN:
            ZoomIn(window, LowWord(lParam), HighWord(lParam));
            break;
        case WM_RBUTTONDOWN:
            ZoomOut(window);
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace quorrals

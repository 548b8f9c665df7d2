// Brings typed settings into effect: the record first, then the engine, then the window size, so
// that the resize handling entered from here already sees the new settings and engine.
#include "config/apply_settings.h"

#include <windows.h>

#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "present/render_target.h"

namespace quorrals {

namespace {

// Returns whether the engine changed. Under GDI the next target exists at once; under OpenGL the
// resize handling makes the context and texture.
bool SwitchEngine(bool openGl) {
    RenderEngine requested = openGl ? RenderEngine::OpenGL : RenderEngine::Gdi;
    if (requested == explorerSettings.engine) return false;
    DestroyRenderTarget(explorerRuntime.currentTarget);
    explorerRuntime.currentTarget = 0;
    explorerSettings.engine = requested;
    if (requested == RenderEngine::Gdi) {
        explorerRuntime.currentTarget = CreateRenderTarget(explorerRuntime.mainWindow);
    }
    return true;
}

// Returns whether a new size was asked for. The platform delivers WM_SIZE during SetWindowPos
// when the client area really changes, and may grant less than asked.
bool ResizeMainWindow(std::int32_t width, std::int32_t height) {
    if (width == explorerSettings.width && height == explorerSettings.height) return false;
    RECT outer = {0, 0, width, height};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(explorerRuntime.mainWindow, nullptr, 0, 0, outer.right - outer.left,
                 outer.bottom - outer.top, SWP_NOMOVE | SWP_NOZORDER);
    return true;
}

}  // namespace

void ApplySettings(double x1, double x2, double y1, double y2, std::int32_t width,
                   std::int32_t height, std::uint32_t detail, bool animationEnabled, bool usePoint,
                   double constantReal, double constantImag, bool openGl) {
    ExplorerSettings& settings = explorerSettings;
    settings.bounds = {x1, x2, y1, y2};
    settings.detail = detail;
    settings.animationEnabled = animationEnabled;
    settings.usePoint = usePoint;
    settings.constantReal = constantReal;
    settings.constantImag = constantImag;

    bool engineChanged = SwitchEngine(openGl);
    bool sizeChanged = ResizeMainWindow(width, height);
    if (engineChanged || sizeChanged) {
        SendMessageA(explorerRuntime.mainWindow, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(settings.width, settings.height));
    } else {
        RefreshImage();
        PresentImage(explorerRuntime.mainWindow);
    }
}

}  // namespace quorrals

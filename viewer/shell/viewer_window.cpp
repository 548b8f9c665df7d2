#include "viewer/shell/viewer_window.h"

#include "viewer/render/constant_writes.h"
#include "viewer/render/direct3d_renderer.h"
#include "viewer/shell/viewer_navigation.h"

namespace quorrals {

ViewerState viewerState;

namespace {

// Size messages that arrive while the window is being created only record the size: the
// start-up set-up that follows makes the one set.
bool direct3dStarted = false;

void HandleKey(char key) {
    switch (ApplyViewerKey(viewerState, key)) {
        case KeyEffect::View: SendViewConstant(CompleteDevice(), viewerState.bounds); break;
        case KeyEffect::Iterations: SendIterationConstants(CompleteDevice(), viewerState.iterations); break;
        case KeyEffect::None: return;
    }
    RenderFrame();
}

}  // namespace

const char* StartDirect3D(HWND window) {
    const char* failure = SetupDirect3D(window, true, viewerState);
    if (failure) {
        SetupDirect3D(window, false, viewerState);
        return failure;
    }
    direct3dStarted = true;
    return nullptr;
}

void StopDirect3D(HWND window) {
    direct3dStarted = false;
    SetupDirect3D(window, false, viewerState);
}

void RecreateDirect3D(HWND window) {
    SetupDirect3D(window, false, viewerState);
    // Wine would build a device with an 8 by 8 back buffer here; there is nothing to draw into.
    if (viewerState.width == 0 || viewerState.height == 0) return;
    SetupDirect3D(window, true, viewerState);  // a failure leaves the set incomplete: no drawing
}

LRESULT CALLBACK ViewerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_DESTROY:
            // The device presents into this window: the set goes while the window still exists.
            StopDirect3D(window);
            PostQuitMessage(0);
            return 0;
        case WM_SIZE:
            viewerState.width = LOWORD(lParam);
            viewerState.height = HIWORD(lParam);
            if (direct3dStarted) {
                RecreateDirect3D(window);
                RenderFrame();
            }
            break;
        case WM_PAINT:
            RenderFrame();
            break;
        case WM_CHAR:
            // A code above 255 is no character of this window, even if its low byte is a key.
            if (wParam <= 0xFF) HandleKey(static_cast<char>(wParam));
            break;
        default:
            break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace quorrals

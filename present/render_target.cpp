// The one place where the engine in force chooses the OpenGL or the GDI branch of each operation.
#include "present/render_target.h"

#include "explorer/runtime_state.h"
#include "present/gdi_target.h"
#include "present/opengl_target.h"

namespace quorrals {

namespace {

bool UsingOpenGl() { return explorerSettings.engine == RenderEngine::OpenGL; }

}  // namespace

RenderTarget CreateRenderTarget(HWND window) {
    return UsingOpenGl() ? OpenGlCreateRenderTarget(window) : GdiCreateRenderTarget(window);
}

void DestroyRenderTarget(RenderTarget target) {
    if (UsingOpenGl()) {
        OpenGlDestroyRenderTarget(target);
    } else {
        GdiDestroyRenderTarget(target);
    }
}

void SizeRenderTarget(HWND window, RenderTarget target) {
    if (UsingOpenGl()) {
        OpenGlSizeRenderTarget(window, target);
    } else {
        GdiSizeRenderTarget(window, target);
    }
}

void UploadImage(const ImageBuffer& buffer) { UploadImageRows(buffer, 0, buffer.height); }

void UploadImageRows(const ImageBuffer& buffer, std::uint32_t firstRow, std::uint32_t rowCount) {
    if (UsingOpenGl()) {
        OpenGlUploadImageRows(buffer, firstRow, rowCount);
    } else {
        GdiUploadImageRows(buffer, firstRow, rowCount);
    }
}

void PresentImage(HWND window) {
    if (UsingOpenGl()) {
        OpenGlPresentImage(window);
    } else {
        GdiPresentImage(window);
    }
}

// GDI draws every frame over the last one in its back buffer, so it has nothing to begin.
void BeginTransitionFrame() {
    if (UsingOpenGl()) OpenGlBeginTransitionFrame();
}

void DrawTargetRect(const TargetRect& rect, RenderTarget backBuffer) {
    if (UsingOpenGl()) {
        OpenGlDrawTargetRect(rect);
    } else {
        GdiDrawTargetRect(rect, backBuffer);
    }
}

void EndTransitionFrame(HDC windowDc, RenderTarget backBuffer) {
    if (UsingOpenGl()) {
        OpenGlEndTransitionFrame(windowDc);
    } else {
        GdiEndTransitionFrame(windowDc, backBuffer);
    }
}

}  // namespace quorrals

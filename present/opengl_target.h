// OpenGL branch of the render-target operations: one texture per picture, drawn as one quad.
#pragma once

#include <windows.h>

#include "engine/image/image.h"
#include "present/render_target_types.h"

namespace quorrals {

[[nodiscard]] bool InitOpenGL(HWND window);
void SetPixelProjection();

RenderTarget OpenGlCreateRenderTarget(HWND window);
void OpenGlDestroyRenderTarget(RenderTarget target);
void OpenGlSizeRenderTarget(HWND window, RenderTarget target);
void OpenGlUploadImageRows(const ImageBuffer& buffer, std::uint32_t firstRow, std::uint32_t rowCount);
void OpenGlPresentImage(HWND window);
void OpenGlBeginTransitionFrame();
void OpenGlDrawTargetRect(const TargetRect& rect);
void OpenGlEndTransitionFrame(HDC windowDc);

}  // namespace quorrals

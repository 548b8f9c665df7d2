// GDI branch of the render-target operations: a memory device context owning one bitmap per picture.
#pragma once

#include <windows.h>

#include "engine/image/image.h"
#include "present/render_target_types.h"

namespace quorrals {

RenderTarget GdiCreateRenderTarget(HWND window);
void GdiDestroyRenderTarget(RenderTarget target);
void GdiSizeRenderTarget(HWND window, RenderTarget target);
void GdiUploadImage(const ImageBuffer& buffer);
void GdiUploadImageRows(const ImageBuffer& buffer, std::uint32_t firstRow, std::uint32_t rowCount);
void GdiPresentImage(HWND window);
void GdiDrawTargetRect(const TargetRect& rect, RenderTarget backBuffer);
void GdiEndTransitionFrame(HDC windowDc, RenderTarget backBuffer);

}  // namespace quorrals

// The render-target operations of the explorer. Each call looks at the engine in force at that
// moment and runs its OpenGL or GDI branch; a target must be destroyed under the engine that made it.
#pragma once

#include <windows.h>

#include "engine/image/image.h"
#include "present/render_target_types.h"

namespace quorrals {

RenderTarget CreateRenderTarget(HWND window);
void DestroyRenderTarget(RenderTarget target);
void SizeRenderTarget(HWND window, RenderTarget target);
void UploadImage(const ImageBuffer& buffer);
// Rows [firstRow, firstRow + rowCount) of the buffer into the same rows of currentTarget, so that
// a picture may be uploaded strip by strip as its rows are done.
void UploadImageRows(const ImageBuffer& buffer, std::uint32_t firstRow, std::uint32_t rowCount);
void PresentImage(HWND window);

// One transition frame: Begin, two DrawTargetRect, End. The back buffer is the GDI engine's
// composition target for the whole transition; the OpenGL branch ignores it.
void BeginTransitionFrame();
void DrawTargetRect(const TargetRect& rect, RenderTarget backBuffer);
void EndTransitionFrame(HDC windowDc, RenderTarget backBuffer);

}  // namespace quorrals

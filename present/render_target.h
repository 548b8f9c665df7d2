// The render-target operations of the explorer. Each call looks at the engine in force at that
// moment and runs its OpenGL or GDI branch; a target must be destroyed under the engine that made it.
#pragma once

#include <windows.h>

#include "engine/image.h"
#include "present/render_target_types.h"

RenderTarget CreateRenderTarget(HWND window);
void DestroyRenderTarget(RenderTarget target);
void SizeRenderTarget(HWND window, RenderTarget target);
void UploadImage(const ImageBuffer& buffer);
void PresentImage(HWND window);

// One transition frame: Begin, two DrawTargetRect, End. The back buffer is the GDI engine's
// composition target for the whole transition; the OpenGL branch ignores it.
void BeginTransitionFrame();
void DrawTargetRect(const TargetRect& rect, RenderTarget backBuffer);
void EndTransitionFrame(HDC windowDc, RenderTarget backBuffer);

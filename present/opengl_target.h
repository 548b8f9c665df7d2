// OpenGL branch of the render-target operations: one texture per picture, drawn as one quad.
#pragma once

#include <windows.h>

#include "engine/image.h"
#include "present/render_target_types.h"

bool InitOpenGL(HWND window);
void SetPixelProjection();

RenderTarget OpenGlCreateRenderTarget(HWND window);
void OpenGlDestroyRenderTarget(RenderTarget target);
void OpenGlSizeRenderTarget(HWND window, RenderTarget target);
void OpenGlUploadImage(const ImageBuffer& buffer);
void OpenGlPresentImage(HWND window);
void OpenGlBeginTransitionFrame();
void OpenGlDrawTargetRect(const TargetRect& rect);
void OpenGlEndTransitionFrame(HDC windowDc);

// OpenGL branch of the render-target operations: each picture is one texture of exactly the client
// size, drawn as one quad in a projection of window pixels (origin top left, y downwards).
#include "present/opengl_target.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdint>

#include "explorer/runtime_state.h"
#include "present/swap_observer.h"

namespace quorrals {

namespace {

SwapObserver swapObserver = nullptr;

GLsizei CurrentWidth() { return explorerSettings.width; }
GLsizei CurrentHeight() { return explorerSettings.height; }
GLuint TextureName(RenderTarget target) { return static_cast<GLuint>(target); }

void Swap(HDC windowDc) {
    if (swapObserver != nullptr) swapObserver(windowDc);
    SwapBuffers(windowDc);
}

PIXELFORMATDESCRIPTOR PixelFormatRequest() {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 32;
    return request;
}

// A context for the window's device context, current on return; none and false on failure.
bool CreateCurrentContext(HDC windowDc) {
    const PIXELFORMATDESCRIPTOR request = PixelFormatRequest();
    const int format = ChoosePixelFormat(windowDc, &request);
    // Set on every call: a window keeps the format it was first given, so this fails only when
    // that format is another one.
    if (format == 0 || !SetPixelFormat(windowDc, format, &request)) return false;
    HGLRC context = wglCreateContext(windowDc);
    if (context == nullptr) return false;
    if (!wglMakeCurrent(windowDc, context)) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context);
        return false;
    }
    explorerRuntime.glContext = context;
    return true;
}

// One corner of a rectangle: origin + extent, kept within the range glVertex2i takes.
GLint Edge(std::int32_t origin, std::int32_t extent, int corner) {
    const std::int64_t edge = std::int64_t{origin} + std::int64_t{extent} * corner;
    return static_cast<GLint>(std::clamp<std::int64_t>(edge, INT32_MIN, INT32_MAX));
}

// The whole bound texture stretched into the rectangle, its top row (t = 1) at the top edge.
void DrawQuad(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
    static constexpr int kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glBegin(GL_QUADS);
    for (const auto& corner : kCorners) {
        const int a = corner[0];
        const int b = corner[1];
        glTexCoord2i(a, 1 - b);
        glVertex2i(Edge(x, w, a), Edge(y, h, b));
    }
    glEnd();
}

}  // namespace

void SetSwapObserver(SwapObserver observer) { swapObserver = observer; }

bool InitOpenGL(HWND window) {
    // A new context starts without textures: callers create their target again afterwards.
    if (explorerRuntime.glContextExists) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(explorerRuntime.glContext);
        explorerRuntime.glContext = nullptr;
        explorerRuntime.glContextExists = false;
    }
    HDC windowDc = GetDC(window);
    const bool ready = CreateCurrentContext(windowDc);
    ReleaseDC(window, windowDc);
    if (!ready) return false;
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    explorerRuntime.glContextExists = true;
    return true;
}

// The viewport is never set: a new context's viewport already covers the whole client area, and
// every resize makes a new context before this runs.
void SetPixelProjection() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(CurrentWidth()), static_cast<double>(CurrentHeight()), 0.0,
            0.0, 1.0);
}

RenderTarget OpenGlCreateRenderTarget(HWND window) {
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    OpenGlSizeRenderTarget(window, name);
    return name;
}

void OpenGlDestroyRenderTarget(RenderTarget target) {
    const GLuint name = TextureName(target);
    glDeleteTextures(1, &name);
}

void OpenGlSizeRenderTarget(HWND, RenderTarget target) {
    glBindTexture(GL_TEXTURE_2D, TextureName(target));
    // Storage of exactly the client size; the alpha byte of the upload is dropped.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, CurrentWidth(), CurrentHeight(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
}

// Texture row j is buffer row j, bottom up.
void OpenGlUploadImageRows(const ImageBuffer& buffer, std::uint32_t firstRow, std::uint32_t rowCount) {
    glBindTexture(GL_TEXTURE_2D, TextureName(explorerRuntime.currentTarget));
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, static_cast<GLint>(firstRow), CurrentWidth(), static_cast<GLsizei>(rowCount),
                    GL_RGBA, GL_UNSIGNED_BYTE, buffer.words + std::size_t{firstRow} * buffer.width);
}

void OpenGlPresentImage(HWND window) {
    HDC windowDc = GetDC(window);
    glBindTexture(GL_TEXTURE_2D, TextureName(explorerRuntime.currentTarget));
    // No clear: the quad covers the whole client area.
    DrawQuad(0, 0, CurrentWidth(), CurrentHeight());
    Swap(windowDc);
    ReleaseDC(window, windowDc);
}

void OpenGlBeginTransitionFrame() {
    glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void OpenGlDrawTargetRect(const TargetRect& rect) {
    glBindTexture(GL_TEXTURE_2D, TextureName(rect.target));
    DrawQuad(rect.x, rect.y, rect.w, rect.h);
}

void OpenGlEndTransitionFrame(HDC windowDc) { Swap(windowDc); }

}  // namespace quorrals

// GDI branch of the render-target operations. A target is a memory device context that owns the
// one bitmap selected into it; the window's own device context is fetched for each use only.
#include "present/gdi_target.h"

#include <cstddef>

#include "explorer/runtime_state.h"

namespace quorrals {

namespace {

// Every memory device context starts with the same stock 1 x 1 bitmap selected. It is shared by
// the whole process and must never be deleted, so it is looked up once from a scratch context.
HGDIOBJ InitialBitmap() {
    static const HGDIOBJ initial = [] {
        HDC scratch = CreateCompatibleDC(nullptr);
        HGDIOBJ bitmap = GetCurrentObject(scratch, OBJ_BITMAP);
        DeleteDC(scratch);
        return bitmap;
    }();
    return initial;
}

void DeleteOwnedBitmap(HGDIOBJ bitmap) {
    if (bitmap != nullptr && bitmap != InitialBitmap()) DeleteObject(bitmap);
}

HDC TargetDc(RenderTarget target) { return reinterpret_cast<HDC>(target); }

int CurrentWidth() { return explorerSettings.width; }
int CurrentHeight() { return explorerSettings.height; }

}  // namespace

RenderTarget GdiCreateRenderTarget(HWND window) {
    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    ReleaseDC(window, windowDc);
    RenderTarget target = reinterpret_cast<RenderTarget>(memoryDc);
    GdiSizeRenderTarget(window, target);
    return target;
}

void GdiDestroyRenderTarget(RenderTarget target) {
    if (target == 0) return;
    HDC memoryDc = TargetDc(target);
    HGDIOBJ bitmap = GetCurrentObject(memoryDc, OBJ_BITMAP);
    DeleteDC(memoryDc);
    DeleteOwnedBitmap(bitmap);
}

void GdiSizeRenderTarget(HWND window, RenderTarget target) {
    if (target == 0) return;
    HDC windowDc = GetDC(window);
    // Compatible with the window, not with the memory context, whose own format is monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(windowDc, CurrentWidth(), CurrentHeight());
    HGDIOBJ replaced = SelectObject(TargetDc(target), bitmap);
    if (replaced != nullptr && replaced != HGDI_ERROR) {
        DeleteOwnedBitmap(replaced);
    } else {
        // The target keeps the bitmap it had; the new one would otherwise be lost.
        DeleteOwnedBitmap(bitmap);
    }
    ReleaseDC(window, windowDc);
}

void GdiUploadImage(const ImageBuffer& buffer) {
    GdiUploadImageRows(buffer, 0, static_cast<std::uint32_t>(CurrentHeight()));
}

// The scan lines count from the bottom of the whole bitmap that the header describes, and the
// words given are those of the first one.
void GdiUploadImageRows(const ImageBuffer& buffer, std::uint32_t firstRow, std::uint32_t rowCount) {
    RenderTarget target = explorerRuntime.currentTarget;
    if (target == 0) return;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = CurrentWidth();
    info.bmiHeader.biHeight = CurrentHeight();  // positive: bottom-up rows, buffer row 0 at the bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC memoryDc = TargetDc(target);
    HBITMAP bitmap = static_cast<HBITMAP>(GetCurrentObject(memoryDc, OBJ_BITMAP));
    SetDIBits(memoryDc, bitmap, firstRow, rowCount, buffer.words + std::size_t{firstRow} * buffer.width, &info,
              DIB_RGB_COLORS);
}

void GdiPresentImage(HWND window) {
    HDC windowDc = GetDC(window);
    BitBlt(windowDc, 0, 0, CurrentWidth(), CurrentHeight(), TargetDc(explorerRuntime.currentTarget),
           0, 0, SRCCOPY);
    ReleaseDC(window, windowDc);
}

void GdiDrawTargetRect(const TargetRect& rect, RenderTarget backBuffer) {
    StretchBlt(TargetDc(backBuffer), rect.x, rect.y, rect.w, rect.h, TargetDc(rect.target), 0, 0,
               CurrentWidth(), CurrentHeight(), SRCCOPY);
}

void GdiEndTransitionFrame(HDC windowDc, RenderTarget backBuffer) {
    BitBlt(windowDc, 0, 0, CurrentWidth(), CurrentHeight(), TargetDc(backBuffer), 0, 0, SRCCOPY);
}

}  // namespace quorrals

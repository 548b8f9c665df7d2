// Handle of one held picture and the rectangles of a transition frame; free of platform headers.
#pragma once

#include <cstdint>

namespace quorrals {

// An OpenGL texture name or a GDI memory device context, by the engine that created it; 0 is none.
using RenderTarget = std::uintptr_t;

// A rectangle in client pixels (origin top left, y down) and the picture stretched into it.
struct TargetRect {
    std::int32_t x;
    std::int32_t y;
    std::int32_t w;
    std::int32_t h;
    RenderTarget target;
};

}  // namespace quorrals

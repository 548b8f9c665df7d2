// What the engine computes a picture from: the view, the size in pixels, the escape parameters and
// the order of the colour words' bytes. Each program makes one from its own record.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/view_bounds.h"

// How a colour word holds its bytes: 0x00RRGGBB as GDI and the picture files take it, or
// 0x00BBGGRR, whose bytes lie in memory as R, G, B for OpenGL to upload.
enum class WordOrder : std::uint8_t { Rgb, Bgr };

struct PictureSpec {
    ViewBounds bounds;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    EscapeParams escape{true, 0.0, 0.0, 200, true};
    WordOrder order = WordOrder::Rgb;
};

// What the engine computes a picture from: the view, the size in pixels, the escape parameters and
// the order of the colour words' bytes. Each program makes one from its own record.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/view_bounds.h"
#include "engine/word_order.h"

namespace quorrals {

struct PictureDescription {
    ViewBounds bounds;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    EscapeParams escape{true, 0.0, 0.0, 200, true};
    WordOrder order = WordOrder::Rgb;
};

}  // namespace quorrals

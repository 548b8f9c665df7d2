// What the viewer shows: the region of the plane, the iteration count and the client size.
#pragma once

#include <cstdint>

#include "engine/settings.h"

namespace quorrals {

inline constexpr std::int32_t kDefaultIterations = 200;
inline constexpr std::uint32_t kDefaultClientWidth = 600;
inline constexpr std::uint32_t kDefaultClientHeight = 400;

// y1 belongs to the top edge of the window and y2 to the bottom one: the imaginary axis grows
// downwards, as the texture coordinate v of the screen quad does.
struct ViewerState {
    std::int32_t iterations = kDefaultIterations;
    ViewBounds bounds;
    std::uint32_t width = kDefaultClientWidth;
    std::uint32_t height = kDefaultClientHeight;
};

}  // namespace quorrals

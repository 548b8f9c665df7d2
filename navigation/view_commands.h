// The new views of the zoom and pan commands and the arithmetic of the detail keys. Every vertical
// position is measured from y2 downwards, because client rows count from the top of the window.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/settings.h"

namespace quorrals {

// A view a quarter as wide and high, centred on the point under client pixel (column, row) of a
// width x height client area. None when the client area has no pixels (a minimised window), where
// no point lies under any position.
std::optional<ViewBounds> ZoomInBounds(const ViewBounds& view, std::uint16_t width,
                                       std::uint16_t height, std::uint16_t column,
                                       std::uint16_t row);

// A view four times as wide and high about the same centre.
ViewBounds ZoomOutBounds(const ViewBounds& view);

// The view moved by a quarter of its span: "w" up, "a" left, "s" down, "d" right (larger
// imaginary parts are up). None for any other character, upper-case letters included.
std::optional<ViewBounds> PanBounds(const ViewBounds& view, char character);

// Pans animate over a tenth of a zoom's frames.
inline constexpr std::uint32_t PanFrames(std::uint32_t animationFrames) {
    return animationFrames / 10;
}

// The detail keys, in 32-bit unsigned arithmetic: doubling wraps modulo 2^32, halving rounds down.
inline constexpr std::uint32_t DoubledDetail(std::uint32_t detail) { return detail * 2u; }
inline constexpr std::uint32_t HalvedDetail(std::uint32_t detail) { return detail >> 1; }

}  // namespace quorrals

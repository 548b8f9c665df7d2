// The twelve-entry colour cycle shared by the explorer and the shader viewer, and the colouring of
// escaped points.
#pragma once

#include <cstdint>

#include "engine/word_order.h"

namespace quorrals {

// Colour words 0x00RRGGBB; entry 11 repeats entry 0 so the cycle closes without a seam.
inline constexpr std::uint32_t kPalette[12] = {
    0x000080, 0x0000FF, 0xA0A0FF, 0xFFFF80, 0x80FF80, 0x008000,
    0x008080, 0x00FFFF, 0xFF00FF, 0xFF0000, 0x800000, 0x000080,
};

inline constexpr std::uint32_t kPaletteBandWidth = 20;
inline constexpr std::uint32_t kPaletteCycleLength = 11;
inline constexpr double kPaletteBlendFactor = 0.05;

// 0x00RRGGBB becomes 0x00BBGGRR and back.
constexpr std::uint32_t SwapRedBlue(std::uint32_t word) {
    return ((word & 0xFFu) << 16) | (word & 0xFF00u) | ((word >> 16) & 0xFFu);
}

// Colour of a smooth escape value in display order (0x00RRGGBB). Values at or below -1 and
// not-a-number take the colour of -1, the darkest navy, so the scale stays continuous; values
// beyond any reachable count are held at 2^32 - 1.
std::uint32_t PaletteColour(double escapeValue);

// Colour of an escaped point in that byte order.
std::uint32_t ColourForEscape(WordOrder order, std::uint32_t count, double re, double im);

}  // namespace quorrals

/*
 * Blends two neighbouring palette entries into a colour word: the value's band of 20 picks the
 * pair, cycling after 11 bands, and its position in the band sets the weights. ColourForEscape
 * smooths the count first and swaps bytes last.
 */
#include "engine/palette.h"

#include "engine/escape.h"
#include "engine/saturate.h"

namespace quorrals {

namespace {
constexpr double kLargestEscapeValue = 4294967295.0;
}

std::uint32_t PaletteColour(double escapeValue) {
    // Real escape values stay below 2^32 - 1; clamping keeps f in [-0.05, 1) for any input.
    double v = escapeValue > -1.0 ? escapeValue : -1.0;
    if (v > kLargestEscapeValue) v = kLargestEscapeValue;
    std::uint32_t n = SaturateToUint32(v);
    std::uint32_t band = n / kPaletteBandWidth;
    // At most 10, so index + 1 below stays inside the twelve entries.
    std::uint32_t index = band % kPaletteCycleLength;
    std::uint32_t bandStart = kPaletteBandWidth * band;
    // For v = 50, band and index are 2 and bandStart is 40, so f is 0.5; the low byte then goes
    // from 255 towards 128 and gives 192.
    double f = (v - static_cast<double>(bandStart)) * kPaletteBlendFactor;

    std::uint32_t word = 0;
    for (int k = 0; k < 3; ++k) {
        int shift = 8 * k;
        int a = static_cast<int>((kPalette[index] >> shift) & 0xFFu);
        int b = static_cast<int>((kPalette[index + 1] >> shift) & 0xFFu);
        int d = b - a;
        // |d * f| < 256 because f lies in [-0.05, 1), so the cast cannot overflow.
        int p = static_cast<int>(d * f);
        word |= static_cast<std::uint32_t>(a + p) << shift;
    }
    return word;
}

std::uint32_t ColourForEscape(WordOrder order, std::uint32_t count, double re, double im) {
    std::uint32_t word = PaletteColour(SmoothEscapeValue(count, re, im));
    return order == WordOrder::Bgr ? SwapRedBlue(word) : word;
}

}  // namespace quorrals

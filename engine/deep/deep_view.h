// A view for the deep mode: its centre to any precision and the size of its pixels, which may lie
// far below what doubles hold. Pixel (k, j), row 0 at the bottom, stands for the point
// centre + ((2k - width) halfStepX, (2j - height) halfStepY): the lower left corner of its square,
// as in the double mapping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/deep/fixed_real.h"
#include "engine/deep/float_exp.h"
#include "engine/settings.h"

namespace quorrals {

struct DeepView {
    FixedComplex centre;
    FloatExp halfStepX;
    FloatExp halfStepY;
    std::uint32_t width;
    std::uint32_t height;
    // The constant at the view's precision, when it was given as decimal text (SetDeepConstant);
    // otherwise the plan takes the settings' doubles. A constant's last double bit moves a Julia
    // set, and the Mandelbrot set shifted by it, by many pixels of a view past 1e-16.
    bool exactConstant = false;
    FixedComplex constant{};
    // The point whose orbit the pixels follow, and the centre's offset from it (both 0 for the
    // centre itself, the default; SetDeepReference).
    FixedComplex reference{};
    FloatExpComplex centreOffset{};
};

// Bits kept beyond the pixel spacing, so that rounding in the reference orbit stays far below it.
inline constexpr int kDeepGuardBits = 64;
// The finest half step the deep mode reaches: the fixed point holds 4544 fraction bits.
inline constexpr std::int64_t kDeepFinestStepExponent = -4400;

// Double precision resolves a view while one pixel spans at least 2^-40 of the largest coordinate
// of the view (and at least 2^-39, where the orbits of escaping points live): then the exact
// double engine computes it.
inline constexpr double kDoubleResolution = 0x1p-40;
bool DoubleResolves(const ViewBounds& bounds, std::uint32_t width, std::uint32_t height);

// A positive decimal number of any exponent ("1e-1000", "0.5", "+2E3") as ScanDecimal reads it,
// its first 19 significant digits kept. False for other text, negative numbers, 0, and exponents
// beyond 10^9 in magnitude (kDecimalExponentLimit).
bool FloatExpFromDecimal(std::string_view text, FloatExp& value);

// Limbs of the fixed point for a view whose finest half step is this. The Julia form squares the
// offsets of pixels near the critical point 0 in its first step, so it keeps twice the bits.
int DeepLimbsFor(FloatExp finestHalfStep, bool juliaForm);

// The view of centre and radius (half the height of the picture; square pixels): halfStep =
// radius / height. Centre parts as decimal text. False when a part is not such a number or lies
// beyond 2^62.
bool DeepViewOfCentre(std::string_view centreRe, std::string_view centreIm, FloatExp radius, std::uint32_t width,
                      std::uint32_t height, bool juliaForm, DeepView& view);

// The same view as these double bounds, centred between them.
DeepView DeepViewOfBounds(const ViewBounds& bounds, std::uint32_t width, std::uint32_t height, bool juliaForm);

// The constant from decimal text at the view's precision; false (view untouched) when a part is
// not such a number or lies beyond 2^62.
bool SetDeepConstant(std::string_view re, std::string_view im, DeepView& view);

// The reference orbit at another point than the centre, from decimal text: the view is then kept
// at the precision that reads the text's digits in full (a decimal digit taking 3.3220 bits), where
// that is finer than its own, so that views naming one reference share its orbit. Call it before
// SetDeepConstant. False (view untouched) when a part is not such a number or lies beyond 2^62.
bool SetDeepReference(std::string_view re, std::string_view im, DeepView& view);

// Decimal digits below the point that SetDeepReference reads in full at these limbs.
int DeepReferenceDigits(int limbs);

// The bits below the point the view is computed with.
int DeepPrecisionBits(const DeepView& view);

}  // namespace quorrals

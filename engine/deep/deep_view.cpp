/*
 * Builds the view that the deep plan works from, out of decimal text or double bounds, and lets a
 * constant and a separate reference point be set on it afterwards. The size of a pixel decides the
 * number of limbs, and the centre's limbs then carry the view's precision: later setters read it
 * from there. A view must therefore be built before either setter is called. Setting a reference
 * may raise the precision, in which case the other fixed-point values are widened to match.
 */
#include "engine/deep/deep_view.h"

#include <cmath>

#include "engine/deep/decimal_text.h"

namespace quorrals {

namespace {

double LargestMagnitude(const ViewBounds& b) {
    double m = 2.0;
    for (double v : {b.x1, b.x2, b.y1, b.y2}) m = std::fabs(v) > m ? std::fabs(v) : m;
    return m;
}

// 10^n for n >= 0 by repeated squaring: a handful of roundings, the same on every build.
FloatExp PowerOfTen(std::int64_t n) {
    FloatExp result = FxFromDouble(1.0);
    FloatExp base = FxFromDouble(10.0);
    for (; n > 0; n >>= 1) {
        if ((n & 1) != 0) result = FxMul(result, base);
        base = FxMul(base, base);
    }
    return result;
}

// Mantissas divide and exponents subtract, so quotients far outside the double range still work;
// FxNormal brings the mantissa back into range. b must not be 0.
FloatExp Quotient(FloatExp a, FloatExp b) { return FxNormal(a.m / b.m, a.e - b.e); }

}  // namespace

bool DoubleResolves(const ViewBounds& bounds, std::uint32_t width, std::uint32_t height) {
    const double sx = (bounds.x2 - bounds.x1) / width;
    const double sy = (bounds.y2 - bounds.y1) / height;
    // The finer axis decides. For bounds within -2 to 2 the limit is 2 * 2^-40, about 1.8e-12 per
    // pixel.
    const double spacing = sx < sy ? sx : sy;
    return spacing >= kDoubleResolution * LargestMagnitude(bounds);
}

// Sets value only on success.
bool FloatExpFromDecimal(std::string_view text, FloatExp& value) {
    DecimalText decimal;
    if (!ScanDecimal(text, decimal) || decimal.negative) return false;
    // Beyond the limit the value is too large, or too small to be above 0.
    if (decimal.exponent > kDecimalExponentLimit || decimal.exponent < -kDecimalExponentLimit) return false;
    // Nineteen digits stay below 10^19 and so fit 64 bits. For "0.00123" the two zeros after the
    // point take the exponent to -2, the digits 123 take it to -5, and the value is 123 * 10^-5.
    std::uint64_t leading = 0;  // the first 19 significant digits
    int kept = 0;
    std::int64_t exponent = decimal.exponent;  // of the last kept digit
    const auto take = [&](char ch, bool afterPoint) {
        if (kept < 19 && (leading != 0 || ch != '0')) {
            leading = leading * 10 + static_cast<std::uint64_t>(ch - '0');
            ++kept;
            if (afterPoint) --exponent;
        } else if (leading == 0) {
            if (afterPoint) --exponent;  // a leading zero after the point
        } else if (!afterPoint) {
            ++exponent;  // a dropped digit before the point
        }
    };
    for (char ch : decimal.whole) take(ch, false);
    for (char ch : decimal.fraction) take(ch, true);
    // Text made only of zeros has no significant digit and is refused.
    if (leading == 0) return false;
    const FloatExp m = FxFromDouble(static_cast<double>(leading));
    // A negative exponent divides by a positive power, because 10 is exact in a double and 0.1 is
    // not.
    value = exponent >= 0 ? FxMul(m, PowerOfTen(exponent)) : Quotient(m, PowerOfTen(-exponent));
    return true;
}

// A half step of 2^-201 is m = 0.5, e = -200 and asks for 201 + 64 = 265 bits, or 402 + 64 = 466
// in the Julia form. The limits are applied in 64 bits, before the cast to int.
int DeepLimbsFor(FloatExp finestHalfStep, bool juliaForm) {
    // The half step is m 2^e with m >= 0.5: its lowest bit worth keeping lies near 2^(e - 1).
    std::int64_t bits = -(finestHalfStep.e - 1) * (juliaForm ? 2 : 1) + kDeepGuardBits;
    if (bits < 64) bits = 64;
    if (bits > 64 * (kMaxFixedLimbs - 1)) bits = 64 * (kMaxFixedLimbs - 1);
    return FixedLimbsForFractionBits(static_cast<int>(bits));
}

// The height must not be 0. On false the view may already hold the new real part of the centre.
bool DeepViewOfCentre(std::string_view centreRe, std::string_view centreIm, FloatExp radius, std::uint32_t width,
                      std::uint32_t height, bool juliaForm, DeepView& view) {
    // The picture is 2 * radius high, so a pixel spans 2 * radius / height and half of that is
    // radius / height: radius 1.5 at height 1000 gives 0.0015.
    const FloatExp half = Quotient(radius, FxFromDouble(static_cast<double>(height)));
    const int limbs = DeepLimbsFor(half, juliaForm);
    if (!FixedFromDecimal(centreRe, limbs, view.centre.re)) return false;
    if (!FixedFromDecimal(centreIm, limbs, view.centre.im)) return false;
    view.halfStepX = half;
    view.halfStepY = half;
    view.width = width;
    view.height = height;
    // A view that is used again drops its earlier constant, which was read at the former
    // precision.
    view.exactConstant = false;
    view.reference = view.centre;
    view.centreOffset = {};
    return true;
}

DeepView DeepViewOfBounds(const ViewBounds& bounds, std::uint32_t width, std::uint32_t height, bool juliaForm) {
    DeepView view;
    // Pixel k = 0 lies width half steps left of the centre, which is x1; k = width would be x2.
    view.halfStepX = FxFromDouble((bounds.x2 - bounds.x1) / (2.0 * width));
    view.halfStepY = FxFromDouble((bounds.y2 - bounds.y1) / (2.0 * height));
    const int limbs = DeepLimbsFor(FxMin(view.halfStepX, view.halfStepY), juliaForm);
    // The midpoint is taken in fixed point, as a sum of doubles could round away bits that matter
    // at this pixel size.
    view.centre.re = FixedHalf(FixedAdd(FixedFromDouble(bounds.x1, limbs), FixedFromDouble(bounds.x2, limbs)));
    view.centre.im = FixedHalf(FixedAdd(FixedFromDouble(bounds.y1, limbs), FixedFromDouble(bounds.y2, limbs)));
    view.width = width;
    view.height = height;
    view.reference = view.centre;
    view.centreOffset = {};
    return view;
}

bool SetDeepConstant(std::string_view re, std::string_view im, DeepView& view) {
    const int limbs = view.centre.re.limbs;
    FixedComplex constant;
    // Parsed into a local first, so that a bad imaginary part leaves the view as it was.
    if (!FixedFromDecimal(re, limbs, constant.re) || !FixedFromDecimal(im, limbs, constant.im)) return false;
    view.constant = constant;
    view.exactConstant = true;
    return true;
}

// One limb holds the part above the point, so 3 limbs give 128 bits.
int DeepPrecisionBits(const DeepView& view) { return 64 * (view.centre.re.limbs - 1); }

namespace {

// Bits that read this many decimal digits below the point in full: digits times log2(10), rounded
// up, in whole numbers.
int BitsOfDigits(std::int64_t digits) { return static_cast<int>((digits * 33220 + 9999) / 10000); }

// The digits below the point a decimal text names: those after its point, less its exponent.
std::int64_t FractionDigits(std::string_view text) {
    DecimalText parts;
    if (!ScanDecimal(text, parts)) return 0;
    // "1.25e-3" has 2 digits after its point and exponent -3, which makes 5, as in 0.00125. A
    // result below 0, as for "1.25e5", counts as 0.
    const std::int64_t digits = static_cast<std::int64_t>(parts.fraction.size()) - parts.exponent;
    return digits > 0 ? digits : 0;
}

// The same value with more limbs below the point: exact.
FixedReal Widened(const FixedReal& a, int limbs) {
    FixedReal r = FixedZero(limbs);
    const int shift = limbs - a.limbs;
    // Limb 0 is the lowest, so the value moves to the top and the added low limbs stay 0: from 3
    // to 5 limbs, limb 0 becomes limb 2. limbs must not be below a.limbs.
    for (int i = 0; i < a.limbs; ++i) r.limb[i + shift] = a.limb[i];
    return r;
}

}  // namespace

// The inverse of BitsOfDigits, rounded down: 3 limbs hold 128 bits and give 38 digits, which need
// 127, while 39 would need 130.
int DeepReferenceDigits(int limbs) { return static_cast<int>((std::int64_t{64} * (limbs - 1) * 10000) / 33220); }

bool SetDeepReference(std::string_view re, std::string_view im, DeepView& view) {
    const std::int64_t digits = FractionDigits(re) > FractionDigits(im) ? FractionDigits(re) : FractionDigits(im);
    const std::int64_t most = std::int64_t{64} * (kMaxFixedLimbs - 1);
    // The cap keeps the bit count within an int, however long the text or large its exponent.
    const int bits = BitsOfDigits(digits < most ? digits : most);
    const int own = view.centre.re.limbs;
    const int needed = FixedLimbsForFractionBits(bits);
    // The precision is only ever raised, since the pixel size still needs the view's own limbs.
    const int limbs = needed > own ? needed : own;
    FixedComplex reference;
    if (!FixedFromDecimal(re, limbs, reference.re) || !FixedFromDecimal(im, limbs, reference.im)) return false;
    // Both parts have parsed by now, so nothing can fail after the view starts to change. Widening
    // a constant set earlier keeps its value but does not bring back digits cut off when it was
    // read.
    if (limbs > own) {
        view.centre = {Widened(view.centre.re, limbs), Widened(view.centre.im, limbs)};
        if (view.exactConstant) view.constant = {Widened(view.constant.re, limbs), Widened(view.constant.im, limbs)};
    }
    view.reference = reference;
    // Subtracted at full precision before the conversion, because the two points may agree in more
    // digits than a double holds. The sign is centre minus reference, so that DeepPixelOffset can
    // add a pixel's offset from the centre to get its offset from the reference.
    view.centreOffset = {FixedToFloatExp(FixedSub(view.centre.re, reference.re)),
                         FixedToFloatExp(FixedSub(view.centre.im, reference.im))};
    return true;
}

}  // namespace quorrals

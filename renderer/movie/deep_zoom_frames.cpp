/*
 * Turns a start view and an end view into the centre and radius text of a frame, and into the one
 * reference point the frames share. Both start from the ends that EndpointsOf reads and the factor
 * that FactorBelowOne finds, so they agree on the path. Radii and offsets travel as FloatExp,
 * whose separate exponent reaches far below a double's, and centres as FixedReal, which keeps
 * their low digits. A movie must pass DeepZoomProblem first, because the other two functions do
 * not check whether its texts could be read.
 */
#include "renderer/movie/deep_zoom_frames.h"

#include <bit>
#include <cmath>

#include "engine/deep/deep_view.h"
#include "engine/deep/fixed_real.h"
#include "engine/deep/float_exp.h"
#include "renderer/movie/zoom_movie.h"

namespace quorrals {

namespace {

// Decimal digits kept below a frame's pixel, and significant digits of its radius.
constexpr int kDigitsBelowPixel = 20;
constexpr int kRadiusDigits = 20;

FloatExp FxDiv(FloatExp a, FloatExp b) { return FxNormal(a.m / b.m, a.e - b.e); }

// Square and multiply over the bits of n: for n = 13 the result gathers base^1, base^4 and base^8.
// n = 0 gives 1.
FloatExp FxPower(FloatExp base, std::uint64_t n) {
    FloatExp result = FxFromDouble(1.0);
    FloatExp square = base;
    for (; n != 0; n >>= 1) {
        if (n & 1u) result = FxMul(result, square);
        square = FxMul(square, square);
    }
    return result;
}

FloatExp FxAbsolute(FloatExp a) { return {std::fabs(a.m), a.e}; }

// The positive q below 1 whose power q^steps lies nearest ratio (0 < ratio < 1): first the
// exponent, then the mantissa's bits, each by bisection; the powers grow with q.
FloatExp FactorBelowOne(FloatExp ratio, std::uint64_t steps) {
    const auto below = [&](FloatExp q) { return !(ratio < FxPower(q, steps)); };
    // 0.5 2^lowE lies at or below ratio and so does its power; 0.5 2^1 = 1 lies above.
    std::int64_t lowE = ratio.e;
    std::int64_t highE = 1;
    // The power at lowE stays at or below ratio and the one at highE above it. For ratio 2^-10 (e
    // = -9) and 4 steps the pair ends at -2 and -1, as q = 2^-2.5 = 0.707 2^-2.
    while (highE - lowE > 1) {
        const std::int64_t mid = lowE + (highE - lowE) / 2;
        if (below({0.5, mid})) lowE = mid; else highE = mid;
    }
    // Positive doubles sort like their bit patterns, so halving the integer range steps through
    // the representable mantissas and ends on two neighbours after 52 rounds.
    std::uint64_t lowBits = std::bit_cast<std::uint64_t>(0.5);
    std::uint64_t highBits = std::bit_cast<std::uint64_t>(1.0);
    while (highBits - lowBits > 1) {
        const std::uint64_t mid = lowBits + (highBits - lowBits) / 2;
        if (below({std::bit_cast<double>(mid), lowE})) lowBits = mid; else highBits = mid;
    }
    const FloatExp low{std::bit_cast<double>(lowBits), lowE};
    // highBits may still be the pattern of 1.0, which lies outside the mantissa range [0.5, 1), so
    // this side is normalised.
    const FloatExp high = FxNormal(std::bit_cast<double>(highBits), lowE);
    const FloatExp errorLow = FxAbsolute(FxSub(FxPower(low, steps), ratio));
    const FloatExp errorHigh = FxAbsolute(FxSub(FxPower(high, steps), ratio));
    return errorHigh < errorLow ? high : low;
}

struct DecimalDigits {
    bool negative = false;
    std::uint64_t whole = 0;
    std::string fraction;  // digits below the point, truncated
};

// The magnitude's digits: its whole part and `digits` digits of the fraction, each the carry of
// the fraction times ten.
DecimalDigits DigitsOf(const FixedReal& value, int digits) {
    DecimalDigits out;
    out.negative = FixedIsNegative(value);
    FixedReal magnitude = out.negative ? FixedSub(FixedZero(value.limbs), value) : value;
    const int top = magnitude.limbs - 1;
    out.whole = magnitude.limb[top];
    magnitude.limb[top] = 0;
    // Limbs run from low to high, and what leaves the highest fraction limb is the next digit:
    // 0.75 gives 7 and leaves 0.5, which gives 5 and leaves 0, ending the loop early.
    for (int d = 0; d < digits && !FixedIsZero(magnitude); ++d) {
        std::uint64_t carry = 0;
        for (int i = 0; i < top; ++i) {
            const unsigned __int128 product = static_cast<unsigned __int128>(magnitude.limb[i]) * 10u + carry;
            magnitude.limb[i] = static_cast<std::uint64_t>(product);
            carry = static_cast<std::uint64_t>(product >> 64);
        }
        out.fraction.push_back(static_cast<char>('0' + carry));
    }
    while (!out.fraction.empty() && out.fraction.back() == '0') out.fraction.pop_back();
    return out;
}

std::string PositionalText(const FixedReal& value, int digits) {
    const DecimalDigits d = DigitsOf(value, digits);
    // A negative value whose kept digits are all zero is written "0", not "-0".
    std::string text = d.negative && (d.whole != 0 || !d.fraction.empty()) ? "-" : "";
    text += std::to_string(d.whole);
    if (!d.fraction.empty()) text.append(".").append(d.fraction);
    return text;
}

// A positive value below 2^63 as "d.ddde-K" (or "d.ddd" and "ddd.dd" from 1 up), with at most
// `significantDigits` significant digits.
std::string ScientificText(const FixedReal& value, int digits, int significantDigits) {
    const DecimalDigits d = DigitsOf(value, digits);
    if (d.whole != 0) {
        std::string text = std::to_string(d.whole);
        // Digits of the whole part use up the allowance: 123.456 with 5 significant digits becomes
        // "123.45".
        const int room = significantDigits - static_cast<int>(text.size());
        std::string fraction = d.fraction.substr(0, room > 0 ? static_cast<std::size_t>(room) : 0);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) text.append(".").append(fraction);
        return text;
    }
    // The leading zeros give the exponent: for 0.00123 the first nonzero digit is at index 2, so
    // the text is "1.23e-3".
    const std::size_t first = d.fraction.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    std::string significant = d.fraction.substr(first, static_cast<std::size_t>(significantDigits));
    while (significant.size() > 1 && significant.back() == '0') significant.pop_back();
    std::string text(1, significant[0]);
    if (significant.size() > 1) text.append(".").append(significant, 1);
    return text + "e-" + std::to_string(first + 1);
}

// Digits below the point that reach kDigitsBelowPixel below a half step of this exponent:
// -exponent log10(2) rounded up, in whole numbers.
int DigitsBelow(std::int64_t halfStepExponent, int fractionBits) {
    const std::int64_t bits = halfStepExponent < 0 ? -halfStepExponent : 0;
    std::int64_t digits = (bits * 30103 + 99999) / 100000 + kDigitsBelowPixel;
    // Digits finer than the fixed point itself resolves are cut off. An exponent of -100 asks for
    // 31 + 20 = 51 digits, but 128 fraction bits allow only 39.
    const std::int64_t most = (static_cast<std::int64_t>(fractionBits) * 30103) / 100000 + 1;
    return static_cast<int>(digits < most ? digits : most);
}

struct Endpoints {
    int limbs;
    FixedComplex start;  // the start view's centre
    FixedReal startHalfHeightExactly;
    FloatExp startHalfHeight;
    FixedComplex end;
    FloatExp endRadius;
};

bool EndpointsOf(const DeepZoomMovie& movie, Endpoints& out) {
    out.limbs = FixedLimbsForFractionBits(movie.fractionBits);
    const ViewBounds& s = movie.start;
    // The bounds are added in fixed point because a sum in double could round away low bits, and
    // frame 0 has to name the start view exactly.
    const auto half = [&](double a, double b) {
        return FixedHalf(FixedAdd(FixedFromDouble(a, out.limbs), FixedFromDouble(b, out.limbs)));
    };
    out.start = {half(s.x1, s.x2), half(s.y1, s.y2)};
    out.startHalfHeightExactly = FixedHalf(FixedSub(FixedFromDouble(s.y2, out.limbs), FixedFromDouble(s.y1, out.limbs)));
    out.startHalfHeight = FixedToFloatExp(out.startHalfHeightExactly);
    return FixedFromDecimal(movie.endRe, out.limbs, out.end.re) && FixedFromDecimal(movie.endIm, out.limbs, out.end.im) &&
           FloatExpFromDecimal(movie.endRadius, out.endRadius);
}

// The scale of frame n and of the last frame, relative to the start.
struct Scales {
    FloatExp frame;
    FloatExp last;
};

// The last scale is the power of the rounded q, not ratio itself, so that it belongs to the same
// series as the frame's scale. With ratio 1/16 and 5 frames q is 1/2, frame 2 has scale 1/4 and
// the last 1/16.
Scales ScalesOf(const DeepZoomMovie& movie, FloatExp ratio, std::uint32_t n) {
    if (movie.ease > 0.0) {
        const std::uint32_t steps = EaseSteps(movie.frames);
        const FloatExp q = FactorBelowOne(ratio, steps);
        const double t = static_cast<double>(n) / static_cast<double>(movie.frames - 1);
        // The eased progress is rounded to a whole step, so the scale remains an integer power of
        // q that FxPower can form.
        const double m = std::floor(EasedProgress(t, movie.ease) * static_cast<double>(steps) + 0.5);
        return {FxPower(q, static_cast<std::uint64_t>(m)), FxPower(q, steps)};
    }
    const FloatExp q = FactorBelowOne(ratio, movie.frames - 1);
    return {FxPower(q, n), FxPower(q, movie.frames - 1)};
}

// Only the offset from the end is rounded to a double's mantissa. It shrinks with the weight, and
// its rounding error with it, while the end keeps its full fixed-point digits.
FixedReal MovedTowardEnd(const FixedReal& start, const FixedReal& end, FloatExp weight) {
    const FloatExp offset = FxMul(FixedToFloatExp(FixedSub(start, end)), weight);
    return FixedAdd(end, FixedFromFloatExp(offset, end.limbs));
}

}  // namespace

std::string DeepZoomProblem(const DeepZoomMovie& movie) {
    // The scales divide the zoom into frames - 1 steps, which must not be zero.
    if (movie.frames < 2) return "a movie needs at least 2 frames";
    // The fixed point holds the start view's bounds exactly below 2^62.
    const ViewBounds& s = movie.start;
    // Tested before anything is converted to fixed point; the negated comparison also refuses NaN.
    for (double bound : {s.x1, s.x2, s.y1, s.y2}) {
        if (!(std::fabs(bound) < 0x1p61)) return "the start view must lie within 2^61 of 0";
    }
    Endpoints ends{};
    if (!EndpointsOf(movie, ends)) return "the end view is not a centre and radius of decimal numbers";
    // FactorBelowOne needs a ratio below 1, and the centre weights divide by 1 - K, which would
    // vanish for views of equal size.
    if (!(ends.endRadius < ends.startHalfHeight)) return "the end view must be smaller than the start view";
    return "";
}

std::string DeepZoomReference(const DeepZoomMovie& movie) {
    Endpoints ends{};
    EndpointsOf(movie, ends);
    const FloatExp one = FxFromDouble(1.0);
    const Scales k = ScalesOf(movie, FxDiv(ends.endRadius, ends.startHalfHeight), 0);
    // At this weight the point keeps its place in the picture while the frames shrink around it.
    // For K = 1/16 the weight is -1/15, slightly beyond the end as seen from the start.
    const FloatExp weight = FxDiv(FxNeg(k.last), FxSub(one, k.last));
    const int digits = DeepReferenceDigits(ends.limbs);
    return PositionalText(MovedTowardEnd(ends.start.re, ends.end.re, weight), digits) + "," +
           PositionalText(MovedTowardEnd(ends.start.im, ends.end.im, weight), digits);
}

CentreAndRadius DeepZoomFrame(const DeepZoomMovie& movie, std::uint32_t n) {
    if (n + 1 >= movie.frames) return {movie.endRe, movie.endIm, movie.endRadius};
    Endpoints ends{};
    EndpointsOf(movie, ends);
    const FloatExp one = FxFromDouble(1.0);
    const Scales k = ScalesOf(movie, FxDiv(ends.endRadius, ends.startHalfHeight), n);
    const FloatExp radius = n == 0 ? ends.startHalfHeight : FxMul(ends.startHalfHeight, k.frame);
    FixedComplex centre = ends.start;
    if (n != 0) {
        // The weight falls from 1 at the start to 0 at the end. With K = 1/16 and a frame scale of
        // 1/4 it is (3/16) / (15/16) = 0.2, so a fifth of the offset remains.
        const FloatExp weight = FxDiv(FxSub(k.frame, k.last), FxSub(one, k.last));
        centre = {MovedTowardEnd(ends.start.re, ends.end.re, weight), MovedTowardEnd(ends.start.im, ends.end.im, weight)};
    }
    const FixedReal radiusFixed = FixedFromFloatExp(radius, ends.limbs);
    // The start's centre and half height are binary fractions within the fixed point: all their
    // digits name them exactly.
    if (n == 0) {
        // A fraction of b bits ends after at most b decimals, as 2^-2 = 0.25 does after two, so
        // the count of fraction bits is enough.
        const int all = 64 * (ends.limbs - 1);
        return {PositionalText(centre.re, all), PositionalText(centre.im, all),
                ScientificText(ends.startHalfHeightExactly, all, all)};
    }
    // The picture is two radii high, so radius / height is half the distance between rows.
    const FloatExp halfStep = FxNormal(radius.m / movie.height, radius.e);
    const int digits = DigitsBelow(halfStep.e, movie.fractionBits);
    return {PositionalText(centre.re, digits), PositionalText(centre.im, digits),
            ScientificText(radiusFixed, digits, kRadiusDigits)};
}

}  // namespace quorrals

// Signed fixed-point numbers of a run-time count of 64-bit limbs: the arithmetic of the reference
// orbit. Only + - * on small numbers are needed there, and integer limbs give the same bits on
// every compiler and processor, which no floating library with a platform's own rounding does.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/deep/float_exp.h"

namespace quorrals {

// 71 fraction limbs: 4544 bits below the point, enough for views some 1e-1300 wide.
inline constexpr int kMaxFixedLimbs = 72;

// Two's complement, least significant limb first. The top limb (limb[limbs - 1]) is the signed
// integer part, the ones below it the fraction: value = limbs as an integer / 2^(64 (limbs - 1)).
struct FixedReal {
    std::uint64_t limb[kMaxFixedLimbs];
    int limbs;
};

struct FixedComplex {
    FixedReal re;
    FixedReal im;
};

// Limbs for a number with this many bits below the point.
int FixedLimbsForFractionBits(int fractionBits);

FixedReal FixedZero(int limbs);
// Exact when the double's lowest bit lies within the fraction, else truncated toward zero; |value|
// must be below 2^62.
FixedReal FixedFromDouble(double value, int limbs);
// The same for a value with an exponent of its own.
FixedReal FixedFromFloatExp(FloatExp value, int limbs);
// a + b, a - b, a * b and a * a, wrapping like the integers they are. The products of the
// magnitudes are truncated toward zero and may lie one unit of the last limb further below.
FixedReal FixedAdd(const FixedReal& a, const FixedReal& b);
FixedReal FixedSub(const FixedReal& a, const FixedReal& b);
FixedReal FixedMul(const FixedReal& a, const FixedReal& b);
FixedReal FixedSquare(const FixedReal& a);
// z = z^2 + c: the bits of the same formula from the functions above, with each magnitude taken once.
void FixedSquarePlus(FixedComplex& z, const FixedComplex& c);
bool FixedIsNegative(const FixedReal& a);
bool FixedIsZero(const FixedReal& a);

// The nearest value with a double mantissa (within one unit of its last bit), as a double (which
// may underflow to 0) or with an exponent of its own.
double FixedToDouble(const FixedReal& a);
FloatExp FixedToFloatExp(const FixedReal& a);

// A decimal number as text, "-1.25", "3e-5", ".5E+2", as ScanDecimal reads it. Digits beyond the
// fraction are truncated toward zero (to 0 for exponents below -10^9). False (out untouched) for
// any other text or a magnitude of 2^62 or more.
bool FixedFromDecimal(std::string_view text, int limbs, FixedReal& out);

// a / 2, rounded toward minus infinity.
FixedReal FixedHalf(const FixedReal& a);

}  // namespace quorrals

// NaturalLog in three steps: a quick sum in double arithmetic whose error bound decides the
// rounding of nearly every argument of the smooth escape value, a careful one in double-double for
// most of the rest (the arguments near 1), and an exact-rounding path in 256-bit fixed point for
// the rare ones that remain. All use only operations that every IEEE double and 64-bit integer
// implementation computes alike (no fused multiply-add, no extended precision), so the bits cannot
// depend on the build.
//
// Included by natural_log.cpp and natural_log_avx2.cpp alone, each of which compiles its own copy
// for its instruction set: everything stays in an anonymous namespace.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/natural_log_tables.h"

namespace quorrals {

namespace {

constexpr std::uint64_t kFractionMask = (std::uint64_t{1} << 52) - 1;
constexpr std::uint64_t kOneBits = 0x3FF0000000000000u;
constexpr std::uint64_t kSignBit = 0x8000000000000000u;

// ---- The accurate path ------------------------------------------------------------------------
//
// x = 2^e m, m in [1, 2). t = m is driven towards 1 by factors 1 - 2^-k (k = 1..64, each taken while
// the product stays >= 1, which happens at most twice per k), summing -log(1 - 2^-k) from a table;
// afterwards u = t - 1 < 2^-64 (1 + 2^-63) and log t = u - u^2/2 + (at most 2^-190.4). Every number
// is a multiple of 2^-192 ("a unit"). Errors, in units: each of at most 128 steps truncates t by
// less than 1 (t >= 1, so log t moves by less than 1); each table term is within 1/2 (64); |e| ln 2
// within 1074/2 (537); u^2/2 is computed from the top 64 bits of u, within 5, and the dropped u^3/3
// is below 3. In all under 740 units < 2^-182.5, absolute. For x != 1, |log x| >= 2^-54, so the
// relative error is below 2^-128; the known hardest arguments of log need about 2^-118, so rounding
// this sum to nearest rounds log x itself.

struct Fixed256 {
    std::uint64_t w[4];  // multiple of 2^-192, least significant word first
};

Fixed256 Widen(const Fixed192& a) { return {{a.w[0], a.w[1], a.w[2], 0}}; }

Fixed256 Add(const Fixed256& a, const Fixed256& b) {
    Fixed256 s{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t t = a.w[i] + carry;
        carry = t < carry ? 1 : 0;
        s.w[i] = t + b.w[i];
        carry += s.w[i] < t ? 1 : 0;
    }
    return s;
}

// a - b for a >= b.
Fixed256 Subtract(const Fixed256& a, const Fixed256& b) {
    Fixed256 d{};
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        std::uint64_t t = a.w[i] - b.w[i];
        std::uint64_t next = a.w[i] < b.w[i] ? 1 : 0;
        d.w[i] = t - borrow;
        next += t < borrow ? 1 : 0;
        borrow = next;
    }
    return d;
}

// floor(a / 2^k), 1 <= k <= 64.
Fixed256 ShiftRight(const Fixed256& a, int k) {
    Fixed256 s{};
    for (int i = 0; i < 4; ++i) {
        std::uint64_t above = i + 1 < 4 ? a.w[i + 1] : 0;
        s.w[i] = k == 64 ? above : (a.w[i] >> k) | (above << (64 - k));
    }
    return s;
}

// a * 2^k modulo 2^256, 0 <= k < 256.
Fixed256 ShiftLeft(const Fixed256& a, int k) {
    const int words = k / 64;
    const int bits = k % 64;
    Fixed256 s{};
    for (int i = words; i < 4; ++i) {
        s.w[i] = a.w[i - words] << bits;
        if (bits != 0 && i - words - 1 >= 0) s.w[i] |= a.w[i - words - 1] >> (64 - bits);
    }
    return s;
}

// The 128-bit product of two words from 32-bit halves.
void MultiplyWords(std::uint64_t a, std::uint64_t b, std::uint64_t& high, std::uint64_t& low) {
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32;
    const std::uint64_t b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    low = (middle << 32) | (p00 & 0xFFFFFFFFu);
    high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

// a * n for a < 1 and n < 2^63: the product's integer part lands in the top word.
Fixed256 MultiplySmall(const Fixed192& a, std::uint64_t n) {
    Fixed256 p{};
    std::uint64_t carry = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint64_t high, low;
        MultiplyWords(a.w[i], n, high, low);
        p.w[i] = low + carry;
        carry = high + (p.w[i] < low ? 1 : 0);
    }
    p.w[3] = carry;
    return p;
}

// log t for t = 1 + u, u < 2^-63: u - u^2/2, u^2/2 from the top word of u / 2^65.
Fixed256 LogNearOne(const Fixed256& t) {
    const Fixed256 u{{t.w[0], t.w[1], t.w[2], 0}};
    const std::uint64_t top = (u.w[2] << 63) | (u.w[1] >> 1);
    std::uint64_t high, low;
    MultiplyWords(top, top, high, low);
    const Fixed256 halfSquare{{(high << 1) | (low >> 63), high >> 63, 0, 0}};
    return Subtract(u, halfSquare);
}

// The nearest double to the nonzero number a, negated if asked.
double RoundToDouble(const Fixed256& a, bool negative) {
    int top = 3;
    while (a.w[top] == 0) --top;
    const int lead = 64 * top + 63 - std::countl_zero(a.w[top]);
    const Fixed256 n = ShiftLeft(a, 255 - lead);
    const std::uint64_t window = n.w[3];
    const bool sticky = (window & 0x3FFu) != 0 || (n.w[2] | n.w[1] | n.w[0]) != 0;
    std::uint64_t significand = window >> 11;
    const bool roundBit = ((window >> 10) & 1u) != 0;
    if (roundBit && (sticky || (significand & 1u) != 0)) ++significand;
    int exponent = lead - 192;
    if (significand >> 53 != 0) {
        significand >>= 1;
        ++exponent;
    }
    const std::uint64_t bits = (static_cast<std::uint64_t>(exponent + 1023) << 52) | (significand & kFractionMask);
    return std::bit_cast<double>(bits | (negative ? kSignBit : 0));
}

// log x for x = 2^(exponent - scale) m, m the significand in bits.
double AccurateLog(std::uint64_t bits, int scale) {
    const int exponent = static_cast<int>(bits >> 52) - 1023 - scale;
    const std::uint64_t m = (bits & kFractionMask) | (std::uint64_t{1} << 52);
    Fixed256 t{{0, 0, m << 12, m >> 52}};
    Fixed256 sum{};
    for (int k = 1; k <= 64; ++k) {
        for (;;) {
            Fixed256 next = Subtract(t, ShiftRight(t, k));
            if (next.w[3] == 0) break;
            t = next;
            sum = Add(sum, Widen(kLogFactor[k - 1]));
        }
    }
    const Fixed256 logM = Add(sum, LogNearOne(t));
    if (exponent == 0) return RoundToDouble(logM, false);
    const std::uint64_t magnitude = static_cast<std::uint64_t>(exponent < 0 ? -exponent : exponent);
    const Fixed256 multiple = MultiplySmall(kLn2Fixed, magnitude);
    // For e < 0, |e| ln 2 >= ln 2 > log m.
    return exponent > 0 ? RoundToDouble(Add(multiple, logM), false) : RoundToDouble(Subtract(multiple, logM), true);
}

// ---- The reduction ----------------------------------------------------------------------------
//
// x = 2^e m, m = M 2^-52 in [1, 2); i, the top 10 bits of m's fraction, selects r = k/2048 with
// |m r - 1| < 2^-10 over the interval. From i >= kHalfStart on the table holds log of 2r and e is
// raised by 1, so that x just below 1 reduces to 2r = 1 and log x = log1p(z) is never a
// difference of large terms. Subtracting kReductionOffset from x's bits leaves that exponent in
// the exponent field: e + 1 from i >= kHalfStart on, e below, where the fraction borrows from it.
// z = m r - 1 = (M 2k - 2^64) 2^-64 is formed exactly in integers: the difference is below 2^54.
// Then log x = e ln2_hi + L_hi (exact: multiples of 2^-42 below 2^10) + e ln2_lo + L_lo (within
// 2^-84) + log1p(z). The table holds L_lo (to a multiple of 2^-90) less the quick path's margin,
// which the quick path needs and the careful path adds back exactly.

constexpr std::uint64_t kReductionOffset = kOneBits - (std::uint64_t{1} << 52) + (std::uint64_t{kHalfStart} << 42);

struct Reduction {
    int exponent;
    const NaturalLogEntry* entry;
    std::int64_t z;  // z 2^64
};

Reduction Reduce(std::uint64_t bits, int scale) {
    const int index = static_cast<int>((bits >> 42) & 0x3FFu);
    const int exponent = static_cast<int>(static_cast<std::int64_t>(bits - kReductionOffset) >> 52) - scale;
    const std::uint64_t m = (bits & kFractionMask) | (std::uint64_t{1} << 52);
    // M 2k < 2^65 wraps modulo 2^64; its difference from 2^64 lies within 2^54 either way, so the
    // wrapped product read as a signed number is that difference.
    return {exponent, &kNaturalLogTable[index], static_cast<std::int64_t>(m * kNaturalLogTable[index].factor)};
}

constexpr double kC3 = 0x1.5555555555555p-2;  // 1/3, -1/4, 1/5, -1/6, 1/7, -1/8
constexpr double kC4 = -0x1p-2;
constexpr double kC5 = 0x1.999999999999ap-3;
constexpr double kC6 = -0x1.5555555555555p-3;
constexpr double kC7 = 0x1.2492492492492p-3;
constexpr double kC8 = -0x1p-3;

// ---- The careful path -------------------------------------------------------------------------
//
// z split exactly as z = zHi + zLo, zHi the nearest multiple of 2^-36 (at most 27 bits, so zHi^2
// is exact), |zLo| <= 2^-37. log1p(z) = z - zHi^2/2 (z added to e ln2_hi + L_hi, then -zHi^2/2,
// both by the cheap exact two-sum, whose order the table generator checks) - zLo (z + zHi)/2 (the
// rest of -z^2/2, within 2^-86 |z|) + z^3 P(z), P the Taylor series of
// (log1p(z) - z + z^2/2) / z^3 to z^5 (truncation below 2^-80 |z|). z^3 P(z) is below
// 2^-21.5 |log x| when e = 0 and i is 0 or 1023 (there log x ~ z), and below 2^-31.5 while
// |log x| >= 2^-11 otherwise; evaluated with a relative error under 2^-50.5, it adds at most
// 2^-71 |log x|, and the roundings that gather the rest add less than 2^-72: the sum hi + lo is
// within 2^-70 |hi| of log x. The test widens that by 2^-53 |lo| < 2^-72 |hi| for the roundings
// of lo -/+ margin: when both ends round to the same double, so does log x.

// Out of line: inlined into the quick path, it kept that path's values alive for itself and cost
// the quick path register copies on every call.
[[gnu::noinline]] double CarefulLog(std::uint64_t bits, int scale) {
    const Reduction r = Reduce(bits, scale);
    const std::int64_t zHiScaled = (r.z + (std::int64_t{1} << 27)) & ~((std::int64_t{1} << 28) - 1);
    const double z = static_cast<double>(r.z) * 0x1p-64;
    const double zHi = static_cast<double>(zHiScaled) * 0x1p-64;
    const double zLo = z - zHi;

    const double zz = z * z;
    const double p = (kC3 + kC4 * z) + zz * (kC5 + kC6 * z) + (zz * zz) * (kC7 + kC8 * z);
    const double tail = (zz * z) * p;

    const double e = static_cast<double>(r.exponent);
    const double tHi = e * kLn2Hi + r.entry->logHi;
    const double tLo = e * kLn2Lo + (r.entry->logLoBelow + kQuickMargin);
    const double h1 = tHi + z;
    const double l1 = z - (h1 - tHi);
    const double halfSquare = -0.5 * (zHi * zHi);
    const double hi = h1 + halfSquare;
    const double l2 = halfSquare - (hi - h1);
    const double lo = ((l1 + l2) + (tLo - 0.5 * (zLo * (z + zHi)))) + tail;

    const double margin = std::fabs(hi) * 0x1p-68;
    const double down = hi + (lo - margin);
    const double up = hi + (lo + margin);
    if (down == up) [[likely]] return down;
    return AccurateLog(bits, scale);
}

// ---- The quick path ---------------------------------------------------------------------------
//
// log x = e ln2_hi + L_hi + z (the sum hi + l exactly, by the cheap two-sum) + e ln2_lo + L_lo
// + z^2 Q(z), Q = kQuickC0 + kQuickC1 z + kQuickC2 z^2 + kQuickC3 z^3 the series of
// (log1p(z) - z) / z^2 to z^4 with that term economized over |z| <= 2^-10 (see the generator):
// z^2 Q(z) is within z^2 (2^-40/48 + |z|^5/7 / (1 - |z|)) <= 2^-65.58 + 2^-72.8 of log1p(z) - z,
// and within 2^-45.5 z^2 as z goes to 0. The polynomial works on z 2^64 with coefficients
// scaled to match: products and sums of numbers scaled by powers of 2 round alike, so its result
// is the one the plain formula gives, only sooner. Forming z^2, Q's two halves, their products
// and their sum err by at most 4.1 2^-54 z^2 <= 2^-71.9; the other roundings stay below 2^-80.
// Absolute errors all: hi + l + tLo + z^2 Q(z) is within 2^-65.5 of log x. The test gathers
// lo -/+ margin as ((tLo -/+ margin) + z^2 Q(z)) + l: tLo - margin from the table's L_lo - margin,
// tLo + margin from that plus twice the margin (roundings of numbers below 2^-32, far below
// 2^-80), then two roundings of 2^-53 |lo| < 2^-74, which leave it inside the constant margin
// 2^-65. Where |log x| >= 1 that is 2^-13 ulp or less, so only about one argument in 4000 goes
// on; below, more do, most of them near x = 1.

// The coefficients for z 2^64: Q's times 2^-128, 2^-192, 2^-256, 2^-320.
constexpr double kQ0 = kQuickC0 * 0x1p-128;
constexpr double kQ1 = kQuickC1 * 0x1p-192;
constexpr double kQ2 = kQuickC2 * 0x1p-256;
constexpr double kQ3 = kQuickC3 * 0x1p-320;

// log x for a positive normal x = bits scaled by 2^-scale.
double LogOfNormal(std::uint64_t bits, int scale) {
    const Reduction r = Reduce(bits, scale);
    const double zScaled = static_cast<double>(r.z);
    const double z = zScaled * 0x1p-64;

    const double zz = zScaled * zScaled;
    const double square = zz * (kQ0 + kQ1 * zScaled) + (zz * zz) * (kQ2 + kQ3 * zScaled);

    const double e = static_cast<double>(r.exponent);
    const double tHi = e * kLn2Hi + r.entry->logHi;
    const double tLoBelow = e * kLn2Lo + r.entry->logLoBelow;
    const double tLoAbove = tLoBelow + 2.0 * kQuickMargin;
    // The small terms are gathered while the two-sum goes on.
    const double below = tLoBelow + square;
    const double above = tLoAbove + square;
    const double hi = tHi + z;
    const double l = z - (hi - tHi);

    const double down = hi + (l + below);
    const double up = hi + (l + above);
    if (down == up) [[likely]] return down;
    return CarefulLog(bits, scale);
}

// log x for x not positive, normal and finite; a subnormal x is scaled to a normal one exactly.
template <double (*LogOfPositive)(std::uint64_t bits, int scale)>
double LogOfSpecial(double x) {
    if (std::isnan(x)) return x + x;
    if (x == 0.0) return -std::numeric_limits<double>::infinity();
    if (x < 0.0) return std::numeric_limits<double>::quiet_NaN();
    if (x == std::numeric_limits<double>::infinity()) return x;
    return LogOfPositive(std::bit_cast<std::uint64_t>(x * 0x1p54), 54);
}

// The sign and exponent fields together from 1 to 0x7FE.
bool IsPositiveNormal(std::uint64_t bits) { return (bits >> 52) - 1 < 0x7FEu; }

// The logarithm of any double, by the steps above.
double LogOfDouble(double x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    if (IsPositiveNormal(bits)) [[likely]] return LogOfNormal(bits, 0);
    return LogOfSpecial<LogOfNormal>(x);
}

}  // namespace

}  // namespace quorrals

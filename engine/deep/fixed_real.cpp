#include "engine/deep/fixed_real.h"

#include <cmath>
#include <vector>

#include "engine/deep/decimal_text.h"

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace quorrals {

namespace {

// The 128-bit product of two limbs: low half returned, high half in hi.
inline std::uint64_t MulWide(std::uint64_t a, std::uint64_t b, std::uint64_t& hi) {
#if defined(_MSC_VER) && !defined(__clang__)
    return _umul128(a, b, &hi);
#else
    unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    hi = static_cast<std::uint64_t>(p >> 64);
    return static_cast<std::uint64_t>(p);
#endif
}

FixedReal Negated(const FixedReal& a) {
    FixedReal r;
    r.limbs = a.limbs;
    std::uint64_t carry = 1;
    for (int i = 0; i < a.limbs; ++i) {
        std::uint64_t v = ~a.limb[i] + carry;
        carry = (carry != 0 && v == 0) ? 1 : 0;
        r.limb[i] = v;
    }
    return r;
}

// The double nearest the unsigned integer held in limbs [0, top], times 2^shift: the three
// highest limbs carry far more than 53 bits, and each is converted and scaled exactly.
void MagnitudeParts(const FixedReal& magnitude, double& mantissa, std::int64_t& exponent) {
    int top = magnitude.limbs - 1;
    while (top >= 0 && magnitude.limb[top] == 0) --top;
    if (top < 0) {
        mantissa = 0.0;
        exponent = 0;
        return;
    }
    double v = 0.0;
    int lowest = top >= 2 ? top - 2 : 0;
    for (int i = top; i >= lowest; --i) v = v * 18446744073709551616.0 + static_cast<double>(magnitude.limb[i]);
    mantissa = v;
    exponent = 64 * static_cast<std::int64_t>(lowest - (magnitude.limbs - 1));
}

// 4544 fraction bits hold about 1368 decimal digits.
constexpr std::int64_t kMaxSignificantDigits = 1400;

}  // namespace

int FixedLimbsForFractionBits(int fractionBits) {
    int fraction = (fractionBits + 63) / 64;
    if (fraction < 1) fraction = 1;
    if (fraction > kMaxFixedLimbs - 1) fraction = kMaxFixedLimbs - 1;
    return fraction + 1;
}

FixedReal FixedZero(int limbs) {
    FixedReal r;
    r.limbs = limbs;
    for (int i = 0; i < limbs; ++i) r.limb[i] = 0;
    return r;
}

bool FixedIsNegative(const FixedReal& a) { return (a.limb[a.limbs - 1] >> 63) != 0; }

bool FixedIsZero(const FixedReal& a) {
    for (int i = 0; i < a.limbs; ++i) {
        if (a.limb[i] != 0) return false;
    }
    return true;
}

FixedReal FixedFromDouble(double value, int limbs) {
    if (!std::isfinite(value)) return FixedZero(limbs);
    return FixedFromFloatExp(FxFromDouble(value), limbs);
}

FixedReal FixedFromFloatExp(FloatExp value, int limbs) {
    FixedReal r = FixedZero(limbs);
    if (value.m == 0.0) return r;
    // |m| 2^53 is a whole number below 2^53: value = mantissa 2^(e - 53) exactly.
    std::uint64_t mantissa = static_cast<std::uint64_t>(std::ldexp(std::fabs(value.m), 53));
    std::int64_t position = value.e - 53 + 64 * static_cast<std::int64_t>(limbs - 1);
    if (position < 0) {
        if (position <= -64) return r;
        mantissa >>= -position;
        position = 0;
    }
    const std::int64_t at = position / 64;
    const int shift = static_cast<int>(position % 64);
    if (at < limbs) r.limb[at] = mantissa << shift;
    if (shift != 0 && at + 1 < limbs) r.limb[at + 1] = mantissa >> (64 - shift);
    return value.m < 0.0 ? Negated(r) : r;
}

FixedReal FixedAdd(const FixedReal& a, const FixedReal& b) {
    FixedReal r;
    r.limbs = a.limbs;
    std::uint64_t carry = 0;
    for (int i = 0; i < a.limbs; ++i) {
        std::uint64_t s = a.limb[i] + carry;
        std::uint64_t c1 = s < carry ? 1 : 0;
        std::uint64_t t = s + b.limb[i];
        std::uint64_t c2 = t < s ? 1 : 0;
        r.limb[i] = t;
        carry = c1 + c2;
    }
    return r;
}

FixedReal FixedSub(const FixedReal& a, const FixedReal& b) { return FixedAdd(a, Negated(b)); }

namespace {

// Partial products below limb n - 3 of a 2n-limb product reach the kept limbs n - 1 and up only
// through carries of fewer than n units into limb n - 3: they are left out, which halves the
// work and costs at most one unit of the last kept limb.
int FirstColumn(int row, int n) { return n - 3 - row > 0 ? n - 3 - row : 0; }

// Adds x[i] * y[j] for j in [from, to) into product[i + j], and the last carry at product[i + to].
void AddRow(std::uint64_t* product, std::uint64_t xi, const std::uint64_t* y, int i, int from, int to) {
    std::uint64_t carry = 0;
    for (int j = from; j < to; ++j) {
        std::uint64_t hi = 0;
        std::uint64_t lo = MulWide(xi, y[j], hi);
        std::uint64_t s = product[i + j] + lo;
        hi += s < lo ? 1 : 0;
        s += carry;
        hi += s < carry ? 1 : 0;
        product[i + j] = s;
        carry = hi;
    }
    // The limb above a row is still 0 here: earlier rows reach one limb less far.
    product[i + to] += carry;
}

// |a| into out[0, a.limbs).
void MagnitudeLimbs(const FixedReal& a, std::uint64_t* out) {
    if (!FixedIsNegative(a)) {
        for (int i = 0; i < a.limbs; ++i) out[i] = a.limb[i];
        return;
    }
    std::uint64_t carry = 1;
    for (int i = 0; i < a.limbs; ++i) {
        std::uint64_t v = ~a.limb[i] + carry;
        carry = (carry != 0 && v == 0) ? 1 : 0;
        out[i] = v;
    }
}

// The kept limbs of the product of two magnitudes of n limbs.
void KeptProduct(const std::uint64_t* x, const std::uint64_t* y, int n, std::uint64_t* kept) {
    std::uint64_t product[2 * kMaxFixedLimbs];
    for (int k = 0; k < 2 * n; ++k) product[k] = 0;
    for (int i = 0; i < n; ++i) {
        if (x[i] != 0) AddRow(product, x[i], y, i, FirstColumn(i, n), n);
    }
    for (int i = 0; i < n; ++i) kept[i] = product[i + n - 1];
}

// The kept limbs of the square of a magnitude of n limbs.
void KeptSquare(const std::uint64_t* x, int n, std::uint64_t* kept) {
    // Each product of two different limbs appears twice: once, then the whole doubled.
    std::uint64_t product[2 * kMaxFixedLimbs];
    for (int k = 0; k < 2 * n; ++k) product[k] = 0;
    for (int i = 0; i + 1 < n; ++i) {
        const int from = FirstColumn(i, n) > i + 1 ? FirstColumn(i, n) : i + 1;
        if (x[i] != 0 && from < n) AddRow(product, x[i], x, i, from, n);
    }
    for (int k = 2 * n - 1; k > 0; --k) product[k] = (product[k] << 1) | (product[k - 1] >> 63);
    product[0] <<= 1;
    std::uint64_t carry = 0;
    for (int i = 0; i < n; ++i) {
        std::uint64_t hi = 0;
        std::uint64_t lo = MulWide(x[i], x[i], hi);
        std::uint64_t s = product[2 * i] + lo;
        std::uint64_t c = s < lo ? 1 : 0;
        s += carry;
        c += s < carry ? 1 : 0;
        product[2 * i] = s;
        std::uint64_t t = product[2 * i + 1] + hi;
        std::uint64_t c2 = t < hi ? 1 : 0;
        t += c;
        c2 += t < c ? 1 : 0;
        product[2 * i + 1] = t;
        carry = c2;
    }
    for (int i = 0; i < n; ++i) kept[i] = product[i + n - 1];
}

// out = a + b + c + carryIn over n limbs, wrapping.
void AddThree(const std::uint64_t* a, const std::uint64_t* b, const std::uint64_t* c, std::uint64_t carryIn, int n,
              std::uint64_t* out) {
    std::uint64_t carry = carryIn;
    for (int i = 0; i < n; ++i) {
        const std::uint64_t s = a[i] + b[i];
        const std::uint64_t t = s + c[i];
        const std::uint64_t u = t + carry;
        carry = (s < a[i] ? 1 : 0) + (t < s ? 1 : 0) + (u < t ? 1 : 0);
        out[i] = u;
    }
}

}  // namespace

FixedReal FixedMul(const FixedReal& a, const FixedReal& b) {
    const int n = a.limbs;
    std::uint64_t x[kMaxFixedLimbs];
    std::uint64_t y[kMaxFixedLimbs];
    MagnitudeLimbs(a, x);
    MagnitudeLimbs(b, y);
    FixedReal r;
    r.limbs = n;
    KeptProduct(x, y, n, r.limb);
    return FixedIsNegative(a) != FixedIsNegative(b) ? Negated(r) : r;
}

FixedReal FixedSquare(const FixedReal& a) {
    std::uint64_t x[kMaxFixedLimbs];
    MagnitudeLimbs(a, x);
    FixedReal r;
    r.limbs = a.limbs;
    KeptSquare(x, a.limbs, r.limb);
    return r;
}

void FixedSquarePlus(FixedComplex& z, const FixedComplex& c) {
    const int n = z.re.limbs;
    std::uint64_t x[kMaxFixedLimbs];
    std::uint64_t y[kMaxFixedLimbs];
    std::uint64_t rr[kMaxFixedLimbs];
    std::uint64_t ii[kMaxFixedLimbs];
    std::uint64_t ri[kMaxFixedLimbs];
    MagnitudeLimbs(z.re, x);
    MagnitudeLimbs(z.im, y);
    KeptSquare(x, n, rr);
    KeptSquare(y, n, ii);
    KeptProduct(x, y, n, ri);
    const bool negative = FixedIsNegative(z.re) != FixedIsNegative(z.im);
    // re = rr - ii + c.re, where -ii = ~ii + 1.
    for (int i = 0; i < n; ++i) ii[i] = ~ii[i];
    AddThree(rr, ii, c.re.limb, 1, n, z.re.limb);
    // im = 2 (+-ri) + c.im, where -ri = ~ri + 1 twice over.
    if (negative) {
        for (int i = 0; i < n; ++i) ri[i] = ~ri[i];
    }
    AddThree(ri, ri, c.im.limb, negative ? 2 : 0, n, z.im.limb);
}

double FixedToDouble(const FixedReal& a) { return FxToDouble(FixedToFloatExp(a)); }

FloatExp FixedToFloatExp(const FixedReal& a) {
    const bool negative = FixedIsNegative(a);
    double mantissa = 0.0;
    std::int64_t exponent = 0;
    MagnitudeParts(negative ? Negated(a) : a, mantissa, exponent);
    return FxNormal(negative ? -mantissa : mantissa, exponent);
}

bool FixedFromDecimal(std::string_view text, int limbs, FixedReal& out) {
    DecimalText decimal;
    if (!ScanDecimal(text, decimal)) return false;
    // The digits as one integer in 32-bit limbs (least significant first), and where the point was.
    std::vector<std::uint32_t> number;
    std::int64_t decimalExponent = decimal.exponent;
    std::int64_t significant = 0;  // digits from the first one that is not 0
    const auto take = [&](char ch, bool afterPoint) {
        // Digits beyond the 1400th significant one lie below any fraction kept: they only move
        // the point, so very long texts cost no more than that.
        if (significant >= kMaxSignificantDigits) {
            if (!afterPoint) ++decimalExponent;
            return;
        }
        if (afterPoint) --decimalExponent;
        std::uint64_t carry = static_cast<std::uint64_t>(ch - '0');
        for (std::uint32_t& word : number) {
            std::uint64_t v = std::uint64_t{word} * 10 + carry;
            word = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) number.push_back(static_cast<std::uint32_t>(carry));
        if (!number.empty()) ++significant;
    };
    for (char ch : decimal.whole) take(ch, false);
    for (char ch : decimal.fraction) take(ch, true);

    bool zero = true;
    for (std::uint32_t word : number) zero = zero && word == 0;
    if (zero) {
        out = FixedZero(limbs);
        return true;
    }
    // The value lies in [10^(significant + decimalExponent - 1), 10^(significant + decimalExponent)).
    if (decimalExponent + significant > 20) return false;
    for (; decimalExponent > 0; --decimalExponent) {
        std::uint64_t carry = 0;
        for (std::uint32_t& word : number) {
            std::uint64_t v = std::uint64_t{word} * 10 + carry;
            word = static_cast<std::uint32_t>(v);
            carry = v >> 32;
        }
        if (carry != 0) number.push_back(static_cast<std::uint32_t>(carry));
    }
    // Below the fraction's last bit everything is 0 anyway.
    if (decimalExponent + significant < -1400) {
        out = FixedZero(limbs);
        return true;
    }
    // Shift the point past the fraction bits, then divide by the power of ten.
    const int fractionWords = 2 * (limbs - 1);
    number.insert(number.begin(), static_cast<std::size_t>(fractionWords), 0u);
    for (; decimalExponent < 0;) {
        int step = decimalExponent <= -9 ? 9 : static_cast<int>(-decimalExponent);
        std::uint32_t divisor = 1;
        for (int i = 0; i < step; ++i) divisor *= 10;
        std::uint64_t remainder = 0;
        for (std::size_t i = number.size(); i-- > 0;) {
            std::uint64_t v = (remainder << 32) | number[i];
            number[i] = static_cast<std::uint32_t>(v / divisor);
            remainder = v % divisor;
        }
        decimalExponent += step;
    }
    while (!number.empty() && number.back() == 0) number.pop_back();
    // The integer part must stay below 2^62.
    const std::size_t words = static_cast<std::size_t>(2 * limbs);
    if (number.size() > words) return false;
    number.resize(words, 0u);
    FixedReal r = FixedZero(limbs);
    for (int i = 0; i < limbs; ++i) {
        r.limb[i] = std::uint64_t{number[2 * i]} | (std::uint64_t{number[2 * i + 1]} << 32);
    }
    if ((r.limb[limbs - 1] >> 62) != 0) return false;
    out = decimal.negative ? Negated(r) : r;
    return true;
}

FixedReal FixedHalf(const FixedReal& a) {
    FixedReal r;
    r.limbs = a.limbs;
    for (int i = 0; i < a.limbs; ++i) {
        std::uint64_t above = i + 1 < a.limbs ? a.limb[i + 1] : (FixedIsNegative(a) ? ~std::uint64_t{0} : 0);
        r.limb[i] = (a.limb[i] >> 1) | (above << 63);
    }
    return r;
}

}  // namespace quorrals

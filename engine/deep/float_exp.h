// A double mantissa with an exponent of its own: numbers far below the double range, such as the
// offsets of pixels from the reference in a view 1e-1000 wide. Built only from exact scaling
// (frexp, ldexp) and the basic operations, so results are the same on every build.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace quorrals {

// value = m * 2^e, with 0.5 <= |m| < 1, or m = 0 and e = 0.
struct FloatExp {
    double m;
    std::int64_t e;
};

// Exponents beyond these are held there; no view comes near them.
inline constexpr std::int64_t kFloatExpLimit = std::int64_t{1} << 40;

// The biased exponent field of a double and the bits of one whose value is 0.5 <= |m| < 1.
inline constexpr std::uint64_t kFxExponentMask = std::uint64_t{0x7FF} << 52;
inline constexpr std::uint64_t kFxHalfExponent = std::uint64_t{1022} << 52;

inline FloatExp FxNormal(double m, std::int64_t e) {
    if (m == 0.0 || !std::isfinite(m)) return {m == 0.0 ? 0.0 : m, 0};
    // frexp by the bits for normal doubles (the steps' values), the library for subnormal ones.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(m);
    const std::uint64_t field = bits & kFxExponentMask;
    int k = 0;
    double n = 0.0;
    if (field != 0) {
        k = static_cast<int>(field >> 52) - 1022;
        n = std::bit_cast<double>((bits & ~kFxExponentMask) | kFxHalfExponent);
    } else {
        n = std::frexp(m, &k);
    }
    std::int64_t sum = e + k;
    if (sum > kFloatExpLimit) sum = kFloatExpLimit;
    if (sum < -kFloatExpLimit) return {0.0, 0};
    return {n, sum};
}

inline FloatExp FxFromDouble(double v) { return FxNormal(v, 0); }

// Scaled by 2^k exactly.
inline FloatExp FxScale(FloatExp a, std::int64_t k) { return a.m == 0.0 ? a : FxNormal(a.m, a.e + k); }

inline double FxToDouble(FloatExp a) {
    if (a.m == 0.0) return 0.0;
    // A normal result is the mantissa with its exponent field replaced: ldexp without the call.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a.m);
    if ((bits & kFxExponentMask) == kFxHalfExponent && a.e > -1022 && a.e < 1025) {
        const std::uint64_t field = static_cast<std::uint64_t>(1022 + a.e) << 52;
        return std::bit_cast<double>((bits & ~kFxExponentMask) | field);
    }
    if (a.e < -1100) return 0.0;
    if (a.e > 1100) return a.m * INFINITY;
    return std::ldexp(a.m, static_cast<int>(a.e));
}

inline FloatExp FxMul(FloatExp a, FloatExp b) { return FxNormal(a.m * b.m, a.e + b.e); }

inline FloatExp FxAdd(FloatExp a, FloatExp b) {
    if (a.m == 0.0) return b;
    if (b.m == 0.0) return a;
    if (a.e < b.e) {
        FloatExp t = a;
        a = b;
        b = t;
    }
    std::int64_t d = a.e - b.e;
    // A term more than 64 binary places down cannot reach the sum's 53 bits.
    if (d > 64) return a;
    // b's mantissa 2^-d as a normal double: its exponent field lowered by d.
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(b.m);
    const double shifted = (bits & kFxExponentMask) == kFxHalfExponent
                               ? std::bit_cast<double>(bits - (static_cast<std::uint64_t>(d) << 52))
                               : std::ldexp(b.m, static_cast<int>(-d));
    return FxNormal(a.m + shifted, a.e);
}

inline FloatExp FxNeg(FloatExp a) { return {-a.m, a.e}; }
inline FloatExp FxSub(FloatExp a, FloatExp b) { return FxAdd(a, FxNeg(b)); }

// The operators are the functions above, so that arithmetic written once for double and FloatExp
// rounds in FloatExp exactly as the explicit calls do. A double operand is FxFromDouble's value.
inline FloatExp operator+(FloatExp a, FloatExp b) { return FxAdd(a, b); }
inline FloatExp operator-(FloatExp a, FloatExp b) { return FxSub(a, b); }
inline FloatExp operator-(FloatExp a) { return FxNeg(a); }
inline FloatExp operator*(FloatExp a, FloatExp b) { return FxMul(a, b); }
inline FloatExp operator*(double a, FloatExp b) { return FxMul(FxFromDouble(a), b); }

// The order of the values (for zeros and values that are not negative, that of their magnitudes).
inline bool operator<(FloatExp a, FloatExp b) {
    const bool aNegative = a.m < 0.0;
    // A zero, or values of opposite signs: the mantissas' order is the values'.
    if (a.m == 0.0 || b.m == 0.0 || aNegative != (b.m < 0.0)) return a.m < b.m;
    if (a.e != b.e) return (a.e < b.e) != aNegative;
    return a.m < b.m;
}
inline bool operator<(FloatExp a, double b) { return a < FxFromDouble(b); }

// The larger and the smaller of two values.
inline FloatExp FxMax(FloatExp a, FloatExp b) { return a < b ? b : a; }
inline FloatExp FxMin(FloatExp a, FloatExp b) { return a < b ? a : b; }

// A complex number of doubles or of FloatExp values, with the arithmetic of both in one order.
// The complex operations are inlined wherever they are used: in FloatExp each is some forty
// instructions, which compilers may otherwise leave as calls in the steps' loop.
#if defined(_MSC_VER) && !defined(__clang__)
#define QUORRALS_FX_INLINE __forceinline
#else
#define QUORRALS_FX_INLINE inline __attribute__((always_inline))
#endif

template <class T>
struct Complex {
    T re;
    T im;
};

using FloatExpComplex = Complex<FloatExp>;

template <class T>
QUORRALS_FX_INLINE Complex<T> operator+(Complex<T> a, Complex<T> b) {
    return {a.re + b.re, a.im + b.im};
}

template <class T>
QUORRALS_FX_INLINE Complex<T> operator*(Complex<T> a, Complex<T> b) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

template <class T>
QUORRALS_FX_INLINE Complex<T> operator*(double a, Complex<T> z) {
    return {a * z.re, a * z.im};
}

// |z|^2.
template <class T>
QUORRALS_FX_INLINE T Norm(Complex<T> z) {
    return z.re * z.re + z.im * z.im;
}

// The square root of a value that is not negative.
inline FloatExp FxSqrt(FloatExp a) {
    if (a.m <= 0.0) return {0.0, 0};
    // An even exponent halves exactly.
    double m = (a.e % 2 != 0) ? a.m * 2.0 : a.m;
    std::int64_t e = (a.e % 2 != 0) ? a.e - 1 : a.e;
    return FxNormal(std::sqrt(m), e / 2);
}

inline FloatExp FxAbs(FloatExpComplex z) { return FxSqrt(Norm(z)); }

}  // namespace quorrals

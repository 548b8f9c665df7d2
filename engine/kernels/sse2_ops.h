// The SSE2 instructions the vector kernels are written in, two doubles a vector: part of every
// x86-64 processor. One vocabulary for the escape and the colour kernels of this set; each kernel
// source adds the few operations only its own loop needs. Everything sits in an anonymous
// namespace, so each source compiles its own copy, as the AVX2 vocabulary must (avx2_ops.h).
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace quorrals {

namespace {

struct Sse2Ops {
    using Vec = __m128d;
    using Bits64 = __m128i;
    static constexpr int kLanes = 2;

    static Vec Set1(double v) { return _mm_set1_pd(v); }
    static Vec Ramp() { return _mm_set_pd(1.0, 0.0); }  // 0, 1
    static Vec Load(const double* p) { return _mm_loadu_pd(p); }
    static Vec LoadAligned(const double* p) { return _mm_load_pd(p); }
    static void Store(double* p, Vec v) { _mm_storeu_pd(p, v); }

    static Vec Add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm_sub_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    // a*b + c and c - a*b, each rounded twice, as every instruction set does them.
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static Vec NegMulAdd(Vec a, Vec b, Vec c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
    // t*two + c with two = 2.
    static Vec TwiceAdd(Vec t, Vec two, Vec c) { return _mm_add_pd(_mm_mul_pd(t, two), c); }
    static Vec Min(Vec a, Vec b) { return _mm_min_pd(a, b); }
    static Vec Max(Vec a, Vec b) { return _mm_max_pd(a, b); }
    // Below 2^51 in magnitude: adding and taking away 1.5 * 2^52 rounds to a whole number, and
    // one is taken off where that rounded up.
    static Vec Floor(Vec x) {
        const Vec magic = _mm_set1_pd(6755399441055744.0);
        const Vec rounded = _mm_sub_pd(_mm_add_pd(x, magic), magic);
        return _mm_sub_pd(rounded, _mm_and_pd(_mm_cmpgt_pd(rounded, x), _mm_set1_pd(1.0)));
    }
    // No truncation to a whole double below SSE4.1: truncate by converting to integers instead.
    static constexpr bool kTruncatesInPlace = false;

    // Masks: all ones in a lane where the comparison holds.
    static Vec And(Vec a, Vec b) { return _mm_and_pd(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm_or_pd(a, b); }
    // The lanes of b where the mask is set, of a elsewhere.
    static Vec Blend(Vec a, Vec b, Vec mask) { return _mm_or_pd(_mm_andnot_pd(mask, a), _mm_and_pd(mask, b)); }
    // Ordered comparisons: false where either side is not a number.
    static Vec AtLeast(Vec a, Vec b) { return _mm_cmpge_pd(a, b); }
    static Vec Below(Vec a, Vec b) { return _mm_cmplt_pd(a, b); }
    // !(a <= b): also true where either side is not a number.
    static Vec NotAtMost(Vec a, Vec b) { return _mm_cmpnle_pd(a, b); }
    static unsigned MaskBits(Vec mask) { return static_cast<unsigned>(_mm_movemask_pd(mask)); }

    // The bits of the doubles as 64-bit integers.
    static Bits64 Set64(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    static Bits64 AsBits(Vec v) { return _mm_castpd_si128(v); }
    static Vec FromBits(Bits64 b) { return _mm_castsi128_pd(b); }
    static Bits64 Sub64(Bits64 a, Bits64 b) { return _mm_sub_epi64(a, b); }
    static Bits64 Or64(Bits64 a, Bits64 b) { return _mm_or_si128(a, b); }
    static Bits64 ShiftRight52(Bits64 a) { return _mm_srli_epi64(a, 52); }
    static Bits64 ShiftLeft52(Bits64 a) { return _mm_slli_epi64(a, 52); }

    // One 32-bit integer a lane, in the low half of an __m128i.
    static Vec FromInt32(__m128i v) { return _mm_cvtepi32_pd(v); }
    static __m128i TruncToInt32(Vec v) { return _mm_cvttpd_epi32(v); }
};

}  // namespace

}  // namespace quorrals

// The AVX2 instructions the vector kernels are written in, four doubles a vector. One vocabulary
// for the escape and the colour kernels of this set; each kernel source adds the few operations
// only its own loop needs. Included only by *_avx2.cpp sources, which are built with AVX2 and run
// only where CpuSupportsAvx2() holds: everything sits in an anonymous namespace, so that no
// function of it can be shared with code built for other processors. The sources that include it
// are built with the fused multiply-add too, which it uses only where that rounds as the separate
// steps do or where the colour lanes' error bound covers it (colour_lanes.h).
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace quorrals {

namespace {

struct Avx2Ops {
    using Vec = __m256d;
    using Bits64 = __m256i;
    static constexpr int kLanes = 4;

    static Vec Set1(double v) { return _mm256_set1_pd(v); }
    static Vec Ramp() { return _mm256_set_pd(3.0, 2.0, 1.0, 0.0); }  // 0, 1, 2, 3
    static Vec Load(const double* p) { return _mm256_loadu_pd(p); }
    static Vec LoadAligned(const double* p) { return _mm256_load_pd(p); }
    static void Store(double* p, Vec v) { _mm256_storeu_pd(p, v); }

    static Vec Add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    // a*b + c and c - a*b, rounded once.
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    static Vec NegMulAdd(Vec a, Vec b, Vec c) { return _mm256_fnmadd_pd(a, b, c); }
    // t*two + c with two = 2: doubling is exact, so one rounding is the separate add's.
    static Vec TwiceAdd(Vec t, Vec two, Vec c) { return _mm256_fmadd_pd(t, two, c); }
    static Vec Min(Vec a, Vec b) { return _mm256_min_pd(a, b); }
    static Vec Max(Vec a, Vec b) { return _mm256_max_pd(a, b); }
    static Vec Floor(Vec x) { return _mm256_floor_pd(x); }
    static constexpr bool kTruncatesInPlace = true;
    static Vec Trunc(Vec x) { return _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }

    // Masks: all ones in a lane where the comparison holds.
    static Vec And(Vec a, Vec b) { return _mm256_and_pd(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm256_or_pd(a, b); }
    // The lanes of b where the mask is set, of a elsewhere.
    static Vec Blend(Vec a, Vec b, Vec mask) { return _mm256_blendv_pd(a, b, mask); }
    static Vec Equal(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    // Ordered comparisons: false where either side is not a number.
    static Vec AtLeast(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static Vec Below(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    // !(a <= b): the unordered "not less or equal", also true where either side is not a number.
    static Vec NotAtMost(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_NLE_UQ); }
    static unsigned MaskBits(Vec mask) { return static_cast<unsigned>(_mm256_movemask_pd(mask)); }

    // The bits of the doubles as 64-bit integers.
    static Bits64 Set64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static Bits64 AsBits(Vec v) { return _mm256_castpd_si256(v); }
    static Vec FromBits(Bits64 b) { return _mm256_castsi256_pd(b); }
    static Bits64 Sub64(Bits64 a, Bits64 b) { return _mm256_sub_epi64(a, b); }
    static Bits64 Or64(Bits64 a, Bits64 b) { return _mm256_or_si256(a, b); }
    static Bits64 ShiftRight52(Bits64 a) { return _mm256_srli_epi64(a, 52); }
    static Bits64 ShiftLeft52(Bits64 a) { return _mm256_slli_epi64(a, 52); }

    // One 32-bit integer a lane, in an __m128i.
    static Vec FromInt32(__m128i v) { return _mm256_cvtepi32_pd(v); }
    static __m128i TruncToInt32(Vec v) { return _mm256_cvttpd_epi32(v); }
};

}  // namespace

}  // namespace quorrals

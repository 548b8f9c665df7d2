// The escape loop on four-wide vectors of doubles with fused multiply-add. Built with AVX2 and FMA
// enabled for this file alone and called only where CpuSupportsAvx2() holds, so it must not define
// or emit any function that code built for other processors could end up sharing: everything here
// stays in an anonymous namespace and no inline function of a shared header is called.
#include "engine/kernels/escape_kernel.h"

#include <immintrin.h>

#include "engine/kernels/escape_lanes.h"

namespace {

constexpr LaneMaskTable<4> kLaneMasks = MakeLaneMasks<4>();

struct Avx2Ops {
    using Vec = __m256d;
    static constexpr int kLanes = 4;

    static Vec Zero() { return _mm256_setzero_pd(); }
    static Vec Set1(double v) { return _mm256_set1_pd(v); }
    static Vec Ramp() { return _mm256_set_pd(3.0, 2.0, 1.0, 0.0); }
    static Vec Load(const double* p) { return _mm256_loadu_pd(p); }
    static void Store(double* p, Vec v) { _mm256_storeu_pd(p, v); }
    static Vec Add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    // t*2 is exact, so fma(t, 2, c) rounds once exactly as t*2 + c does.
    static Vec TwiceAdd(Vec t, Vec c) { return _mm256_fmadd_pd(t, _mm256_set1_pd(2.0), c); }
    // !(rr + sq <= 4): the unordered "not less or equal" is also true for not-a-number.
    static Vec NotWithin(Vec rr, Vec sq, Vec four) {
        return _mm256_cmp_pd(_mm256_add_pd(rr, sq), four, _CMP_NLE_UQ);
    }
    // Lanes where re and im hold the bits of the saved ones: an integer comparison, so that -0.0
    // and +0.0 differ, as they may in what follows.
    static Vec SameBits(Vec re, Vec im, const double* savedRe, const double* savedIm) {
        __m256i sameRe = _mm256_cmpeq_epi64(_mm256_castpd_si256(re), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(savedRe)));
        __m256i sameIm = _mm256_cmpeq_epi64(_mm256_castpd_si256(im), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(savedIm)));
        return _mm256_castsi256_pd(_mm256_and_si256(sameRe, sameIm));
    }
    static Vec And(Vec a, Vec b) { return _mm256_and_pd(a, b); }
    static Vec Or(Vec a, Vec b) { return _mm256_or_pd(a, b); }
    static Vec AndNot(Vec a, Vec b) { return _mm256_andnot_pd(a, b); }  // ~a & b
    static unsigned Bits(Vec m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
    static Vec Blend(Vec a, Vec b, Vec m) { return _mm256_blendv_pd(a, b, m); }
    static Vec LanesOf(unsigned bits) { return _mm256_load_pd(kLaneMasks.masks[bits]); }
    // A word of lane bits in every lane, and from it the mask of lanes first .. first + 3: a
    // comparison with a constant rather than a table load, sooner ready for the blends that wait
    // for it.
    using Spread = __m256i;
    static Spread SpreadBits(std::uint32_t bits) { return _mm256_set1_epi64x(bits); }
    static Vec LanesOf(Spread bits, int first) {
        const __m256i lane = _mm256_set_epi64x(std::int64_t{1} << (first + 3), std::int64_t{1} << (first + 2),
                                               std::int64_t{1} << (first + 1), std::int64_t{1} << first);
        return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(bits, lane), lane));
    }
};

// Three vectors of four lanes: enough independent steps to cover one step's latency, and few
// enough that the lane state stays in the sixteen registers.
constexpr int kAvx2Vectors = 3;

}  // namespace

void EscapeRunAvx2(const EscapeParams& params, const ImageMapping& mapping, double y,
                   std::uint32_t first, std::uint32_t count, EscapeResult* out) {
    EscapeRunVector<Avx2Ops, kAvx2Vectors>(params, mapping, y, first, count, out);
}

// The colouring of escape results on four-wide vectors of doubles with fused multiply-add. Built
// with AVX2 and FMA enabled for this file alone and called only where CpuSupportsAvx2() holds, so
// it must not define or emit any function that code built for other processors could end up
// sharing: everything here stays in an anonymous namespace and no inline function of a shared
// header is called.
#include "engine/kernels/colour_kernel.h"

#include <immintrin.h>

#include <cstddef>

#include "engine/kernels/colour_lanes.h"

namespace {

static_assert(offsetof(EscapeResult, im) == offsetof(EscapeResult, re) + sizeof(double),
              "re and im are loaded as one pair");

struct Avx2ColourOps {
    using Vec = __m256d;
    using Bits64 = __m256i;
    static constexpr int kLanes = 4;

    static Vec Set1(double v) { return _mm256_set1_pd(v); }
    static Vec Load(const double* p) { return _mm256_loadu_pd(p); }
    static void Store(double* p, Vec v) { _mm256_storeu_pd(p, v); }
    static Vec Add(Vec a, Vec b) { return _mm256_add_pd(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm256_sub_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm256_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm256_div_pd(a, b); }
    // Only where the error bound allows for either way of rounding (FastLn, the palette's whole
    // cycles) and on whole numbers whose results are exact either way.
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm256_fmadd_pd(a, b, c); }
    static Vec NegMulAdd(Vec a, Vec b, Vec c) { return _mm256_fnmadd_pd(a, b, c); }
    static Vec Min(Vec a, Vec b) { return _mm256_min_pd(a, b); }
    static Vec Max(Vec a, Vec b) { return _mm256_max_pd(a, b); }
    static Vec Floor(Vec x) { return _mm256_floor_pd(x); }
    static constexpr bool kTruncatesInPlace = true;
    static Vec Trunc(Vec x) { return _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
    static Vec Equal(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
    static Vec And(Vec a, Vec b) { return _mm256_and_pd(a, b); }
    static Vec Select(Vec mask, Vec a, Vec b) { return _mm256_blendv_pd(b, a, mask); }
    // Ordered comparisons: false where either side is not a number.
    static Vec AtLeast(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
    static Vec Below(Vec a, Vec b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static unsigned MaskBits(Vec m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }

    static Bits64 Set64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static Bits64 AsBits(Vec v) { return _mm256_castpd_si256(v); }
    static Vec FromBits(Bits64 b) { return _mm256_castsi256_pd(b); }
    static Bits64 Sub64(Bits64 a, Bits64 b) { return _mm256_sub_epi64(a, b); }
    static Bits64 Or64(Bits64 a, Bits64 b) { return _mm256_or_si256(a, b); }
    static Bits64 ShiftRight52(Bits64 a) { return _mm256_srli_epi64(a, 52); }
    static Bits64 ShiftLeft52(Bits64 a) { return _mm256_slli_epi64(a, 52); }

    static Vec FromInt32(__m128i v) { return _mm256_cvtepi32_pd(v); }
    static __m128i TruncToInt32(Vec v) { return _mm256_cvttpd_epi32(v); }
    // The start word and the steps of palette entries `index`: two eight-entry permutations of each
    // table and a choice between them on bit 3 of the index, moved to the sign bit. No gather, no
    // memory access that depends on the index.
    static void Lookup(const PaletteLanes& lanes, __m128i index, __m128i& start, __m128i& delta) {
        const __m256i wide = _mm256_castsi128_si256(index);
        const __m128 upper = _mm_castsi128_ps(_mm_slli_epi32(index, 28));
        auto lookup = [&](const std::int32_t* table) {
            const __m256i low = _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(table)), wide);
            const __m256i high =
                _mm256_permutevar8x32_epi32(_mm256_load_si256(reinterpret_cast<const __m256i*>(table + 8)), wide);
            return _mm_castps_si128(_mm_blendv_ps(_mm256_castps256_ps128(_mm256_castsi256_ps(low)),
                                                  _mm256_castps256_ps128(_mm256_castsi256_ps(high)), upper));
        };
        start = lookup(lanes.start);
        delta = lookup(lanes.delta);
    }

    // The results r[0] to r[3].
    static void LoadResults(const EscapeResult* r, Vec& re, Vec& im, __m128i& counts) {
        const EscapeResult& a = r[0];
        const EscapeResult& b = r[1];
        const EscapeResult& c = r[2];
        const EscapeResult& d = r[3];
        // Points 0 and 2 in one vector, 1 and 3 in the other, so the unpacking keeps their order.
        const Vec even = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&a.re)), _mm_loadu_pd(&c.re), 1);
        const Vec odd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(&b.re)), _mm_loadu_pd(&d.re), 1);
        re = _mm256_unpacklo_pd(even, odd);
        im = _mm256_unpackhi_pd(even, odd);
        counts = _mm_set_epi32(static_cast<int>(d.count), static_cast<int>(c.count), static_cast<int>(b.count),
                               static_cast<int>(a.count));
    }
    static void StoreWords(std::uint32_t* out, __m128i words) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), words);
    }
};

using Avx2Colour = Lanes<Avx2ColourOps>;

}  // namespace

void ColourRunAvx2(RenderEngine engine, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                   std::uint32_t* words) {
    Avx2Colour::Run(engine, detail, results, count, words);
}

void SmoothBoundsAvx2(const EscapeResult* results, std::uint32_t count, double* low, double* high) {
    Avx2Colour::RunBounds(results, count, low, high);
}

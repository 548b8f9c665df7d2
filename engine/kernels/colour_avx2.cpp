// The colouring of escape results on four-wide vectors of doubles. Built with AVX2 for this file
// alone and called only where CpuSupportsAvx2() holds, so it must not define or emit any function
// that code built for other processors could end up sharing: everything here stays in an
// anonymous namespace and no inline function of a shared header is called.
#include "engine/kernels/colour_kernel.h"

#include <cstddef>

#include "engine/kernels/avx2_ops.h"
#include "engine/kernels/colour_lanes.h"

namespace quorrals {

namespace {

static_assert(offsetof(EscapeResult, im) == offsetof(EscapeResult, re) + sizeof(double),
              "re and im are loaded as one pair");

// The AVX2 vocabulary and the colouring's loads and stores.
struct Avx2ColourOps : Avx2Ops {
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

using Avx2Colour = LaneColouring<Avx2ColourOps>;

}  // namespace

void ColourRunAvx2(WordOrder order, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                   std::uint32_t* words) {
    Avx2Colour::Run(order, detail, results, count, words);
}

void SmoothBoundsAvx2(const EscapeResult* results, std::uint32_t count, double* low, double* high) {
    Avx2Colour::RunBounds(results, count, low, high);
}

}  // namespace quorrals

// The colouring of escape results on two-wide vectors of doubles: SSE2, part of every x86-64
// processor.
#include "engine/kernels/colour_kernel.h"

#include <cstddef>

#include "engine/kernels/colour_lanes.h"
#include "engine/kernels/sse2_ops.h"

namespace quorrals {

namespace {

static_assert(offsetof(EscapeResult, im) == offsetof(EscapeResult, re) + sizeof(double),
              "re and im are loaded as one pair");

// The SSE2 vocabulary and the colouring's loads and stores.
struct Sse2ColourOps : Sse2Ops {
    // The start word and the steps of palette entries `index`.
    static void Lookup(const PaletteLanes& lanes, __m128i index, __m128i& start, __m128i& delta) {
        const int first = _mm_cvtsi128_si32(index) & 15;
        const int second = _mm_cvtsi128_si32(_mm_srli_si128(index, 4)) & 15;
        start = _mm_set_epi32(0, 0, lanes.start[second], lanes.start[first]);
        delta = _mm_set_epi32(0, 0, lanes.delta[second], lanes.delta[first]);
    }

    // The results r[0] and r[1].
    static void LoadResults(const EscapeResult* r, Vec& re, Vec& im, __m128i& counts) {
        const EscapeResult& a = r[0];
        const EscapeResult& b = r[1];
        const Vec first = _mm_loadu_pd(&a.re);
        const Vec second = _mm_loadu_pd(&b.re);
        re = _mm_unpacklo_pd(first, second);
        im = _mm_unpackhi_pd(first, second);
        counts = _mm_set_epi32(0, 0, static_cast<int>(b.count), static_cast<int>(a.count));
    }
    static void StoreWords(std::uint32_t* out, __m128i words) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), words);
    }
};

using Sse2Colour = LaneColouring<Sse2ColourOps>;

}  // namespace

void ColourRunSse2(WordOrder order, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                   std::uint32_t* words) {
    Sse2Colour::Run(order, detail, results, count, words);
}

void SmoothBoundsSse2(const EscapeResult* results, std::uint32_t count, double* low, double* high) {
    Sse2Colour::RunBounds(results, count, low, high);
}

}  // namespace quorrals

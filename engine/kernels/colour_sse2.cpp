// The colouring of escape results on two-wide vectors of doubles: SSE2, part of every x86-64
// processor.
#include "engine/kernels/colour_kernel.h"

#include <emmintrin.h>

#include <cstddef>

#include "engine/kernels/colour_lanes.h"

namespace {

static_assert(offsetof(EscapeResult, im) == offsetof(EscapeResult, re) + sizeof(double),
              "re and im are loaded as one pair");

struct Sse2ColourOps {
    using Vec = __m128d;
    using Bits64 = __m128i;
    static constexpr int kLanes = 2;

    static Vec Set1(double v) { return _mm_set1_pd(v); }
    static Vec Load(const double* p) { return _mm_loadu_pd(p); }
    static void Store(double* p, Vec v) { _mm_storeu_pd(p, v); }
    static Vec Add(Vec a, Vec b) { return _mm_add_pd(a, b); }
    static Vec Sub(Vec a, Vec b) { return _mm_sub_pd(a, b); }
    static Vec Mul(Vec a, Vec b) { return _mm_mul_pd(a, b); }
    static Vec Div(Vec a, Vec b) { return _mm_div_pd(a, b); }
    static Vec MulAdd(Vec a, Vec b, Vec c) { return _mm_add_pd(_mm_mul_pd(a, b), c); }
    static Vec NegMulAdd(Vec a, Vec b, Vec c) { return _mm_sub_pd(c, _mm_mul_pd(a, b)); }
    static Vec Min(Vec a, Vec b) { return _mm_min_pd(a, b); }
    static Vec Max(Vec a, Vec b) { return _mm_max_pd(a, b); }
    // Below 2^51 in magnitude: adding and taking away 1.5 * 2^52 rounds to a whole number, and
    // one is taken off where that rounded up.
    static Vec Floor(Vec x) {
        const Vec magic = _mm_set1_pd(6755399441055744.0);
        const Vec rounded = _mm_sub_pd(_mm_add_pd(x, magic), magic);
        return _mm_sub_pd(rounded, _mm_and_pd(_mm_cmpgt_pd(rounded, x), _mm_set1_pd(1.0)));
    }
    // No truncation to a whole double below SSE4.1: the blends convert to integers instead.
    static constexpr bool kTruncatesInPlace = false;
    static Vec And(Vec a, Vec b) { return _mm_and_pd(a, b); }
    static Vec Select(Vec mask, Vec a, Vec b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    // Ordered comparisons: false where either side is not a number.
    static Vec AtLeast(Vec a, Vec b) { return _mm_cmpge_pd(a, b); }
    static Vec Below(Vec a, Vec b) { return _mm_cmplt_pd(a, b); }
    static unsigned MaskBits(Vec m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }

    static Bits64 Set64(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    static Bits64 AsBits(Vec v) { return _mm_castpd_si128(v); }
    static Vec FromBits(Bits64 b) { return _mm_castsi128_pd(b); }
    static Bits64 Sub64(Bits64 a, Bits64 b) { return _mm_sub_epi64(a, b); }
    static Bits64 Or64(Bits64 a, Bits64 b) { return _mm_or_si128(a, b); }
    static Bits64 ShiftRight52(Bits64 a) { return _mm_srli_epi64(a, 52); }
    static Bits64 ShiftLeft52(Bits64 a) { return _mm_slli_epi64(a, 52); }

    // The two lanes' 32-bit integers sit in the low half of an __m128i.
    static Vec FromInt32(__m128i v) { return _mm_cvtepi32_pd(v); }
    static __m128i TruncToInt32(Vec v) { return _mm_cvttpd_epi32(v); }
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

using Sse2Colour = Lanes<Sse2ColourOps>;

}  // namespace

void ColourRunSse2(RenderEngine engine, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                   std::uint32_t* words) {
    Sse2Colour::Run(engine, detail, results, count, words);
}

void SmoothBoundsSse2(const EscapeResult* results, std::uint32_t count, double* low, double* high) {
    Sse2Colour::RunBounds(results, count, low, high);
}

// The escape loop on two-wide vectors of doubles: SSE2, part of every x86-64 processor.
#include "engine/kernels/escape_kernel.h"

#include "engine/kernels/escape_lanes.h"
#include "engine/kernels/sse2_ops.h"

namespace quorrals {

namespace {

// The SSE2 vocabulary and what the escape loop adds to it.
struct Sse2EscapeOps : Sse2Ops {
    // Lanes where re and im hold the bits of the saved ones: an integer comparison, so that -0.0
    // and +0.0 differ, as they may in what follows. SSE2 compares 32-bit words, so a lane matches
    // when all four of its words do.
    static Vec SameBits(Vec re, Vec im, const double* savedRe, const double* savedIm) {
        __m128i sameRe = _mm_cmpeq_epi32(_mm_castpd_si128(re), _mm_loadu_si128(reinterpret_cast<const __m128i*>(savedRe)));
        __m128i sameIm = _mm_cmpeq_epi32(_mm_castpd_si128(im), _mm_loadu_si128(reinterpret_cast<const __m128i*>(savedIm)));
        __m128i words = _mm_and_si128(sameRe, sameIm);
        return _mm_castsi128_pd(_mm_and_si128(words, _mm_shuffle_epi32(words, _MM_SHUFFLE(2, 3, 0, 1))));
    }
    // A word of lane bits in every 32-bit word, and from it the mask of lanes first, first + 1: a
    // comparison of both words of each lane with a constant rather than a table load, sooner ready
    // for the blends that wait for it.
    using Spread = __m128i;
    static Spread SpreadBits(std::uint32_t bits) { return _mm_set1_epi32(static_cast<int>(bits)); }
    static Vec LanesOf(Spread bits, int first) {
        const int low = 1 << first;
        const int high = 1 << (first + 1);
        const __m128i lane = _mm_set_epi32(high, high, low, low);
        return _mm_castsi128_pd(_mm_cmpeq_epi32(_mm_and_si128(bits, lane), lane));
    }
};

// Three vectors of two lanes: enough independent steps to cover one step's latency; more would not
// fit the sixteen registers.
constexpr int kSse2Vectors = 3;

}  // namespace

void EscapeRunSse2(const EscapeParams& params, const ImageMapping& mapping, double y,
                   std::uint32_t first, std::uint32_t count, EscapeResult* out) {
    EscapeRunVector<Sse2EscapeOps, kSse2Vectors>(params, mapping, y, first, count, out);
}

}  // namespace quorrals

// The escape loop on four-wide vectors of doubles. Built with AVX2 for this file alone and called
// only where CpuSupportsAvx2() holds, so it must not define or emit any function that code built
// for other processors could end up sharing: everything here stays in an anonymous namespace and
// no inline function of a shared header is called.
#include "engine/kernels/escape_kernel.h"

#include "engine/kernels/avx2_ops.h"
#include "engine/kernels/escape_lanes.h"

namespace quorrals {

namespace {

// The AVX2 vocabulary and what the escape loop adds to it.
struct Avx2EscapeOps : Avx2Ops {
    // Lanes where re and im hold the bits of the saved ones: an integer comparison, so that -0.0
    // and +0.0 differ, as they may in what follows.
    static Vec SameBits(Vec re, Vec im, const double* savedRe, const double* savedIm) {
        __m256i sameRe = _mm256_cmpeq_epi64(_mm256_castpd_si256(re), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(savedRe)));
        __m256i sameIm = _mm256_cmpeq_epi64(_mm256_castpd_si256(im), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(savedIm)));
        return _mm256_castsi256_pd(_mm256_and_si256(sameRe, sameIm));
    }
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
    EscapeRunVector<Avx2EscapeOps, kAvx2Vectors>(params, mapping, y, first, count, out);
}

}  // namespace quorrals

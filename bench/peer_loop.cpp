// Built with AVX2 and FMA for this file alone, and called only where CpuSupportsAvx2() holds.
#include "bench/peer_loop.h"

#include <immintrin.h>

namespace quorrals {

namespace {

constexpr int kLanes = 8;  // two vectors of four

// One group of eight pixels starting at column k.
void PeerGroup(const ExplorerSettings& s, double y, std::uint32_t k, std::uint32_t* counts, std::uint32_t used) {
    const double dx = (s.bounds.x2 - s.bounds.x1) / s.width;
    const __m256d four = _mm256_set1_pd(4.0);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d two = _mm256_set1_pd(2.0);
    __m256d zr[2], zi[2], cr[2], ci[2], n[2], active[2];
    for (int v = 0; v < 2; ++v) {
        // _mm256_set_pd lists the highest lane first, so lane 0 holds column k + 4v: for k = 8 the
        // two vectors hold 8 to 11 and 12 to 15.
        __m256d col = _mm256_add_pd(_mm256_set1_pd(static_cast<double>(k + 4 * v)), _mm256_set_pd(3, 2, 1, 0));
        zr[v] = _mm256_fmadd_pd(col, _mm256_set1_pd(dx), _mm256_set1_pd(s.bounds.x1));
        zi[v] = _mm256_set1_pd(y);
        // z starts at the pixel either way; without usePoint, c is the constant alone, the same
        // for every pixel.
        cr[v] = s.usePoint ? _mm256_add_pd(zr[v], _mm256_set1_pd(s.constantReal)) : _mm256_set1_pd(s.constantReal);
        ci[v] = _mm256_set1_pd((s.usePoint ? y : 0.0) + s.constantImag);
        n[v] = _mm256_setzero_pd();
        __m256d mag = _mm256_fmadd_pd(zr[v], zr[v], _mm256_mul_pd(zi[v], zi[v]));
        active[v] = _mm256_cmp_pd(mag, four, _CMP_LE_OQ);
    }
    for (std::uint32_t i = 0; i < s.detail; ++i) {
        for (int v = 0; v < 2; ++v) {
            // Both products need the old zr, so they are taken before it is overwritten.
            __m256d zr2 = _mm256_mul_pd(zr[v], zr[v]);
            __m256d zri = _mm256_mul_pd(zr[v], zi[v]);
            zr[v] = _mm256_add_pd(_mm256_fnmadd_pd(zi[v], zi[v], zr2), cr[v]);
            zi[v] = _mm256_fmadd_pd(zri, two, ci[v]);
            // The mask turns 1.0 into 0.0 in lanes that have left. The step that escapes still
            // counts: from z = c = 1, z goes to 2 (still within) and then 5, giving 2.
            n[v] = _mm256_add_pd(n[v], _mm256_and_pd(active[v], one));
            __m256d mag = _mm256_fmadd_pd(zr[v], zr[v], _mm256_mul_pd(zi[v], zi[v]));
            // Escaped lanes go on being stepped, so the old mask is kept in the AND: a lane once
            // out can't count again.
            active[v] = _mm256_and_pd(active[v], _mm256_cmp_pd(mag, four, _CMP_LE_OQ));
        }
        // One pixel that stays inside keeps its whole group running to detail.
        if (_mm256_movemask_pd(_mm256_or_pd(active[0], active[1])) == 0) break;
    }
    double out[kLanes];
    _mm256_storeu_pd(out, n[0]);
    _mm256_storeu_pd(out + 4, n[1]);
    for (std::uint32_t l = 0; l < used; ++l) counts[l] = static_cast<std::uint32_t>(out[l]);
}

}  // namespace

void PeerLoopRow(const ExplorerSettings& settings, double y, std::uint32_t* counts) {
    for (std::uint32_t k = 0; k < settings.width; k += kLanes) {
        // A width of 150 makes 18 full groups and one of 6; all eight lanes are still computed,
        // but only the used counts are written, within the row.
        std::uint32_t used = settings.width - k < kLanes ? settings.width - k : kLanes;
        PeerGroup(settings, y, k, counts + k, used);
    }
}

}  // namespace quorrals

// The plain double steps of a deep view's pixels on four-wide vectors. Built with AVX2 for this
// file alone and called only where CpuSupportsAvx2() holds, so it defines nothing outside an
// anonymous namespace and calls no inline function of a shared header: everything that is not a
// plain step (skips, rebasing, differences with an exponent of their own, the end of a pixel) goes
// to the scalar walk functions, each lane one pixel, so the results are the scalar loop's bit for bit.
//
// Each lane performs the scalar step's operations in its order, without fused multiply-adds:
// t = 2Z + delta, delta' = (t delta) + delta_c, z = Z' + delta', |z|^2 and |delta'|^2. The rounds
// of steps stop for every lane as soon as one lane needs the scalar code after its step: it
// escaped, must rebase, its difference became small (too small for doubles, or a skip may be in
// reach for its next step), or it reached detail. That lane's walk then redoes the tests of its
// step in scalar and goes on there as far as it must.
#include "engine/deep/deep_row_kernel.h"

#include <immintrin.h>

namespace quorrals {

namespace {

constexpr int kVectors = 3;
constexpr int kLanes = 4 * kVectors;

struct LaneArrays {
    alignas(32) double dr[kLanes];
    alignas(32) double di[kLanes];
    alignas(32) double dcr[kLanes];
    alignas(32) double dci[kLanes];
    alignas(32) double zr[kLanes];  // Z at the lane's index
    alignas(32) double zi[kLanes];
    alignas(32) long long u[kLanes];     // index into the lane orbits
    alignas(32) long long stop[kLanes];  // beyond it the lane must rebase or has reached detail
};

struct LaneOwner {
    DeepWalk walk;
    std::uint32_t pixel;  // position in the run
    std::uint64_t base;   // where the lane's orbit begins in the lane orbits
    std::uint64_t uStart;
    std::uint32_t iStart;
};

// The walks of a run of a row's pixels, kLanes of them in the vector lanes at a time.
class PixelWalksInLanes {
public:
    PixelWalksInLanes(const DeepPlan& plan, const DeepLaneOrbits& orbits, std::uint32_t j, std::uint32_t first,
                      std::uint32_t count, EscapeResult* out, DeepPixelCounts& counts)
        : plan(plan), orbits(orbits), j(j), first(first), count(count), out(out), counts(counts) {}

    void Run();

private:
    void Done(const LaneOwner& owner) {
        out[owner.pixel] = {owner.walk.i, owner.walk.zr, owner.walk.zi};
        counts.stepped += owner.walk.counts.stepped;
        counts.skipped += owner.walk.counts.skipped;
        counts.rebased += owner.walk.counts.rebased;
    }
    void Load(int n);
    void Unload(int n);
    void Fill(int n);
    void Idle(int n);

    const DeepPlan& plan;
    const DeepLaneOrbits& orbits;
    std::uint32_t j;
    std::uint32_t first;
    std::uint32_t count;
    EscapeResult* out;
    DeepPixelCounts& counts;
    std::uint32_t next = 0;
    unsigned live = 0;
    LaneArrays a;
    LaneOwner owners[kLanes];
};

void PixelWalksInLanes::Load(int n) {
    LaneOwner& o = owners[n];
    const DeepWalk& w = o.walk;
    o.base = w.onRebase ? orbits.rebaseBase : 0;
    const std::uint64_t length = w.onRebase ? orbits.rebaseLength : orbits.primaryLength;
    const std::uint64_t u = o.base + w.t;
    o.uStart = u;
    o.iStart = w.i;
    a.dr[n] = w.d.re;
    a.di[n] = w.d.im;
    a.dcr[n] = w.dc.re;
    a.dci[n] = w.dc.im;
    a.zr[n] = orbits.z[2 * u];
    a.zi[n] = orbits.z[2 * u + 1];
    a.u[n] = static_cast<long long>(u);
    // Detail is reached at u + (detail - i); the orbit's last entry, base + length - 1, calls for
    // a rebase.
    const long long atDetail = static_cast<long long>(u + (orbits.detail - w.i));
    const long long lastButOne = static_cast<long long>(o.base + length) - 2;
    a.stop[n] = atDetail - 1 < lastButOne ? atDetail - 1 : lastButOne;
    live |= 1u << n;
}

void PixelWalksInLanes::Unload(int n) {
    LaneOwner& o = owners[n];
    const std::uint64_t u = static_cast<std::uint64_t>(a.u[n]);
    const std::uint64_t steps = u - o.uStart;
    o.walk.t = u - o.base;
    o.walk.i = o.iStart + static_cast<std::uint32_t>(steps);
    o.walk.d.re = a.dr[n];
    o.walk.d.im = a.di[n];
    if (steps != 0) {
        o.walk.zr = orbits.z[2 * u] + a.dr[n];
        o.walk.zi = orbits.z[2 * u + 1] + a.di[n];
    }
    o.walk.counts.stepped += steps;
}

void PixelWalksInLanes::Idle(int n) {
    a.u[n] = 0;
    a.stop[n] = 0x7FFFFFFFFFFFFFFFll;
    a.dr[n] = a.di[n] = a.dcr[n] = a.dci[n] = a.zr[n] = a.zi[n] = 0.0;
    live &= ~(1u << n);
}

// The lane takes the next pixel that still needs plain steps; pixels done before are written.
void PixelWalksInLanes::Fill(int n) {
    while (next < count) {
        LaneOwner& o = owners[n];
        o.pixel = next++;
        if (StartDeepWalk(plan, first + o.pixel, j, o.walk) || ContinueDeepWalk(plan, o.walk, true)) {
            Done(o);
            continue;
        }
        Load(n);
        return;
    }
    Idle(n);
}

void PixelWalksInLanes::Run() {
    for (int n = 0; n < kLanes; ++n) Fill(n);
    const __m256d two = _mm256_set1_pd(2.0);
    const __m256d four = _mm256_set1_pd(kBailout);
    // Below this |delta|^2 a skip may be in reach (an entry beyond the bailout, where the bound
    // would not hold, ends the orbit anyway) or the difference may need an exponent of its own.
    const __m256d small = _mm256_set1_pd(orbits.smallSquared);
    while (live != 0) {
        __m256d dr[kVectors], di[kVectors], dcr[kVectors], dci[kVectors], zr[kVectors], zi[kVectors];
        // Every live lane moves one entry on per round, so lane n reads entry u[n] + round. An
        // idle lane reads along with a live one, whose entries last as long as the rounds do.
        const double* at[kLanes];
        int anyLive = 0;
        while (((live >> anyLive) & 1u) == 0) ++anyLive;
        for (int n = 0; n < kLanes; ++n) at[n] = orbits.z + 2 * a.u[((live >> n) & 1u) != 0 ? n : anyLive];
        for (int v = 0; v < kVectors; ++v) {
            dr[v] = _mm256_load_pd(a.dr + 4 * v);
            di[v] = _mm256_load_pd(a.di + 4 * v);
            dcr[v] = _mm256_load_pd(a.dcr + 4 * v);
            dci[v] = _mm256_load_pd(a.dci + 4 * v);
            zr[v] = _mm256_load_pd(a.zr + 4 * v);
            zi[v] = _mm256_load_pd(a.zi + 4 * v);
        }
        // Lane n must stop after its round stop[n] - u[n] + 1; the rounds end at the first such.
        long long rounds = 0x7FFFFFFFFFFFFFFFll;
        for (int n = 0; n < kLanes; ++n) {
            if (((live >> n) & 1u) != 0 && a.stop[n] - a.u[n] + 1 < rounds) rounds = a.stop[n] - a.u[n] + 1;
        }
        // A lane loaded here stands before a plain step, so every test follows a step.
        unsigned events = 0;
        long long round = 0;
        do {
            ++round;
            for (int v = 0; v < kVectors; ++v) {
                const __m256d tr = _mm256_add_pd(_mm256_mul_pd(two, zr[v]), dr[v]);
                const __m256d ti = _mm256_add_pd(_mm256_mul_pd(two, zi[v]), di[v]);
                const __m256d nr = _mm256_add_pd(_mm256_sub_pd(_mm256_mul_pd(tr, dr[v]), _mm256_mul_pd(ti, di[v])), dcr[v]);
                const __m256d ni = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(tr, di[v]), _mm256_mul_pd(ti, dr[v])), dci[v]);
                // Four 16-byte entries (re, im) rather than two gathers, which cost more here.
                const __m128d e0 = _mm_load_pd(at[4 * v] + 2 * round);
                const __m128d e1 = _mm_load_pd(at[4 * v + 1] + 2 * round);
                const __m128d e2 = _mm_load_pd(at[4 * v + 2] + 2 * round);
                const __m128d e3 = _mm_load_pd(at[4 * v + 3] + 2 * round);
                const __m256d e02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(e0), e2, 1);
                const __m256d e13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(e1), e3, 1);
                zr[v] = _mm256_unpacklo_pd(e02, e13);
                zi[v] = _mm256_unpackhi_pd(e02, e13);
                const __m256d pr = _mm256_add_pd(zr[v], nr);
                const __m256d pi = _mm256_add_pd(zi[v], ni);
                const __m256d zz = _mm256_add_pd(_mm256_mul_pd(pr, pr), _mm256_mul_pd(pi, pi));
                const __m256d ee = _mm256_add_pd(_mm256_mul_pd(nr, nr), _mm256_mul_pd(ni, ni));
                // Escaped, closer to 0 than the difference (unordered and ordered as the scalar
                // tests), or a small difference; the end of the orbit or of detail is counted in rounds.
                __m256d event = _mm256_or_pd(_mm256_cmp_pd(zz, four, _CMP_NLE_UQ), _mm256_cmp_pd(zz, ee, _CMP_LT_OQ));
                event = _mm256_or_pd(event, _mm256_cmp_pd(ee, small, _CMP_LT_OQ));
                events |= static_cast<unsigned>(_mm256_movemask_pd(event)) << (4 * v);
                dr[v] = nr;
                di[v] = ni;
            }
        } while ((events & live) == 0 && round < rounds);
        for (int n = 0; n < kLanes; ++n) events |= (a.stop[n] - a.u[n] < round ? 1u : 0u) << n;
        for (int v = 0; v < kVectors; ++v) {
            _mm256_store_pd(a.dr + 4 * v, dr[v]);
            _mm256_store_pd(a.di + 4 * v, di[v]);
            _mm256_store_pd(a.zr + 4 * v, zr[v]);
            _mm256_store_pd(a.zi + 4 * v, zi[v]);
        }
        for (int n = 0; n < kLanes; ++n) a.u[n] += ((live >> n) & 1u) != 0 ? round : 0;
        // The lanes that need the scalar code hand their pixel over and take it (or the next) back.
        events &= live;
        for (int n = 0; n < kLanes; ++n) {
            if (((events >> n) & 1u) == 0) continue;
            Unload(n);
            LaneOwner& o = owners[n];
            if (FinishPlainStep(plan, o.walk)) {
                Done(o);
                Fill(n);
            } else {
                Load(n);
            }
        }
    }
}

}  // namespace

void DeepRowAvx2(const DeepPlan& plan, const DeepLaneOrbits& lanes, std::uint32_t j, std::uint32_t first,
                 std::uint32_t count, EscapeResult* out, DeepPixelCounts& counts) {
    PixelWalksInLanes(plan, lanes, j, first, count, out, counts).Run();
}

}  // namespace quorrals

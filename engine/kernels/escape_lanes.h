// The escape loop on vectors of pixels, shared by the SSE2 and AVX2 kernels. Included only by
// kernel sources, each of which supplies its instruction set as a small Ops class.
//
// Every lane performs exactly the reference loop's operations in its order, so counts and final
// z come out bit for bit: newRe = (re*re - sq) + cRe, newIm = (im*re)*2 + cIm, the test
// !(re*re + sq <= 4). Ops::TwiceAdd may use a fused multiply-add for t*2 + c: doubling is exact
// (|t| <= 2 while a lane iterates), so it rounds once exactly as the separate add does.
//
// One step's dependency chain is much longer than the time the processor needs to issue it, so
// several independent vectors are kept in flight. A run of pixels goes through two phases:
//  1. Short steps: groups of consecutive pixels iterate together for at most kShortSteps steps.
//     Each lane that escapes has its z and count copied aside by a blend that stays off the
//     dependency chain, so no lane ever leaves the loop by itself; the group stops when every
//     lane is done. Most pixels of a typical view escape here, at no cost per pixel.
//  2. Long steps: the pixels still iterating fill the lanes one by one. The step loop only
//     notices that a lane escaped or reached detail; the event code, rare by now, writes its
//     result and gives the lane the next pixel at once, so no lane idles while others run on.
// A finished lane keeps computing whatever it holds; a mask keeps it from raising events.
//
// Everything sits in an anonymous namespace: each kernel source compiles its own copy with its own
// instruction set, and no function of it may be shared with code built for another.
#pragma once

#include <bit>
#include <cstdint>

#include "engine/escape.h"
#include "engine/mapping.h"

// Loops over the vectors of a lane group must be unrolled completely: only with constant indices
// can the compiler keep the lane state in registers instead of storing it on every step.
#if defined(__clang__)
#define QUORRALS_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define QUORRALS_UNROLL _Pragma("GCC unroll 8")
#else
#define QUORRALS_UNROLL
#endif

namespace {

// Pixels are prepared and iterated in runs of at most this many.
constexpr std::uint32_t kRunPixels = 1024;
// Room to pad a run to whole groups of vectors.
constexpr std::uint32_t kRunSlack = 32;
// Steps of the first phase.
constexpr std::uint32_t kShortSteps = 16;

// For each pattern of lane bits, a vector whose lanes are all ones where the bit is set: the masks
// that blends and the test of live lanes take.
template <int kLanes>
struct LaneMaskTable {
    alignas(32) double masks[1 << kLanes][kLanes];
};

template <int kLanes>
constexpr LaneMaskTable<kLanes> MakeLaneMasks() {
    LaneMaskTable<kLanes> table{};
    for (int bits = 0; bits < (1 << kLanes); ++bits)
        for (int l = 0; l < kLanes; ++l)
            table.masks[bits][l] = ((bits >> l) & 1) ? std::bit_cast<double>(~std::uint64_t{0}) : 0.0;
    return table;
}

// Pixels that still iterate, in pixel order, with the lane state each one starts from.
struct PixelList {
    static constexpr std::uint32_t kCapacity = kRunPixels + kRunSlack;
    double re[kCapacity];
    double im[kCapacity];
    double d[kCapacity];  // re*re - im*im, the first part of the next re
    double cRe[kCapacity];
    std::uint32_t index[kCapacity];  // position in the run
    std::uint32_t size;

    // Lanes beyond the end of the list are loaded too (and stay idle): give them harmless values.
    void Pad() {
        for (std::uint32_t w = size; w < size + kRunSlack; ++w) {
            re[w] = im[w] = d[w] = cRe[w] = 0.0;
            index[w] = 0;
        }
    }
};

template <class Ops>
struct RowConstants {
    using Vec = typename Ops::Vec;
    double y;
    double sq0;       // y*y, the first im*im
    double juliaCRe;  // (0.0 + constantReal), the c.re of every pixel when usePoint is clear
    Vec cIm;
    Vec sharedCRe;    // juliaCRe in every lane
    Vec four;
};

template <class Ops>
RowConstants<Ops> MakeRowConstants(const EscapeParams& params, double y) {
    RowConstants<Ops> row;
    row.y = y;
    row.sq0 = y * y;
    row.juliaCRe = 0.0 + params.constantReal;
    row.cIm = Ops::Set1((params.usePoint ? y : 0.0) + params.constantImag);
    row.sharedCRe = Ops::Set1(row.juliaCRe);
    row.four = Ops::Set1(kBailout);
    return row;
}

// The image mapping x = (k*dx)/width + x1 for a run of pixels and the start test: a pixel with no
// step to make (outside the bailout, or detail 0) is written to out, every other one joins list.
template <class Ops>
void PrepareRun(const EscapeParams& params, const ImageMapping& mapping, const RowConstants<Ops>& row,
                std::uint32_t first, std::uint32_t count, PixelList& list, EscapeResult* out) {
    using Vec = typename Ops::Vec;
    constexpr std::uint32_t kL = Ops::kLanes;
    const Vec dx = Ops::Set1(mapping.dx);
    const Vec width = Ops::Set1(mapping.width);
    const Vec x1 = Ops::Set1(mapping.x1);
    const Vec sq0 = Ops::Set1(row.sq0);
    const bool noSteps = params.detail == 0;
    list.size = 0;
    for (std::uint32_t i = 0; i < count; i += kL) {
        // first + i + lane stays below 2^32 + kL, far inside the doubles' exact integers.
        Vec k = Ops::Add(Ops::Set1(static_cast<double>(first) + static_cast<double>(i)), Ops::Ramp());
        Vec x = Ops::Add(Ops::Div(Ops::Mul(k, dx), width), x1);
        Vec xx = Ops::Mul(x, x);
        unsigned outside = Ops::Bits(Ops::NotWithin(xx, sq0, row.four));
        double xs[kL], ds[kL];
        Ops::Store(xs, x);
        Ops::Store(ds, Ops::Sub(xx, sq0));
        std::uint32_t lanes = count - i < kL ? count - i : kL;
        for (std::uint32_t l = 0; l < lanes; ++l) {
            if (noSteps || ((outside >> l) & 1u)) {
                out[i + l] = {0, xs[l], row.y};
                continue;
            }
            std::uint32_t w = list.size++;
            list.re[w] = xs[l];
            list.im[w] = row.y;
            list.d[w] = ds[l];
            list.cRe[w] = params.usePoint ? xs[l] + params.constantReal : row.juliaCRe;
            list.index[w] = i + l;
        }
    }
    list.Pad();
}

// The state of kVectors vectors of lanes. kOwnC: each lane carries its own c.re (usePoint set);
// otherwise all lanes share the constant one.
template <class Ops, int kVectors, bool kOwnC>
struct Lanes {
    using Vec = typename Ops::Vec;
    static constexpr int kL = Ops::kLanes;
    static constexpr int kN = kVectors * kL;
    static constexpr std::uint32_t kVectorBits = (1u << kL) - 1u;
    static_assert(kN <= 32, "lane bits are kept in one 32-bit word");

    // re*re and im*im serve the test and then the next step only as their difference, so the
    // difference is what a lane carries from one step to the next.
    Vec re[kVectors], im[kVectors], d[kVectors], cr[kVectors];

    void Load(const PixelList& list, std::uint32_t at) {
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            std::uint32_t w = at + static_cast<std::uint32_t>(v * kL);
            re[v] = Ops::Load(list.re + w);
            im[v] = Ops::Load(list.im + w);
            d[v] = Ops::Load(list.d + w);
            if (kOwnC) cr[v] = Ops::Load(list.cRe + w);
        }
    }

    // One step of vector v; returns the lanes now outside the bailout.
    Vec Step(int v, const RowConstants<Ops>& row) {
        Vec newRe = Ops::Add(d[v], kOwnC ? cr[v] : row.sharedCRe);
        Vec newIm = Ops::TwiceAdd(Ops::Mul(im[v], re[v]), row.cIm);
        re[v] = newRe;
        im[v] = newIm;
        Vec rr = Ops::Mul(newRe, newRe);
        Vec sq = Ops::Mul(newIm, newIm);
        d[v] = Ops::Sub(rr, sq);
        return Ops::NotWithin(rr, sq, row.four);
    }

    // Lane n takes over pixel `item` of the list. Every vector is blended, most with an empty
    // mask, since a branch on the lane's vector would be mispredicted half the time.
    void Start(int n, const PixelList& list, std::uint32_t item) {
        const Vec newRe = Ops::Set1(list.re[item]);
        const Vec newIm = Ops::Set1(list.im[item]);
        const Vec newD = Ops::Set1(list.d[item]);
        const Vec newCr = Ops::Set1(list.cRe[item]);
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            const Vec m = Ops::LanesOf(((1u << n) >> (v * kL)) & kVectorBits);
            re[v] = Ops::Blend(re[v], newRe, m);
            im[v] = Ops::Blend(im[v], newIm, m);
            d[v] = Ops::Blend(d[v], newD, m);
            if (kOwnC) cr[v] = Ops::Blend(cr[v], newCr, m);
        }
    }
};

inline std::uint32_t LowBits(std::uint32_t n) { return n >= 32 ? ~0u : (1u << n) - 1u; }

// The position of the lowest set bit of a word that is not 0.
inline int LowestBit(std::uint32_t bits) {
    int n = 0;
    while (!((bits >> n) & 1u)) ++n;
    return n;
}

// Phase 1 over the whole list: writes every pixel that finishes within `steps` steps (or whose
// detail is reached by then) and keeps the others in the list, in order, with their state after
// exactly `steps` steps.
template <class Ops, int kVectors, bool kOwnC>
void ShortSteps(const EscapeParams& params, const RowConstants<Ops>& row, std::uint32_t steps,
                PixelList& list, EscapeResult* out) {
    using L = Lanes<Ops, kVectors, kOwnC>;
    using Vec = typename Ops::Vec;
    constexpr int kL = L::kL;
    constexpr int kN = L::kN;
    const Vec one = Ops::Set1(1.0);
    const bool detailReached = steps == params.detail;
    std::uint32_t kept = 0;
    for (std::uint32_t at = 0; at < list.size; at += kN) {
        L lanes;
        lanes.Load(list, at);
        std::uint32_t valid = LowBits(list.size - at);
        Vec active[kVectors], capRe[kVectors], capIm[kVectors], capCount[kVectors];
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            active[v] = Ops::LanesOf((valid >> (v * kL)) & L::kVectorBits);
            capRe[v] = capIm[v] = capCount[v] = Ops::Zero();
        }
        Vec n = Ops::Zero();
        for (std::uint32_t s = 0; s < steps; ++s) {
            n = Ops::Add(n, one);
            Vec anyActive = Ops::Zero();
            QUORRALS_UNROLL
            for (int v = 0; v < kVectors; ++v) {
                Vec escaped = Ops::And(lanes.Step(v, row), active[v]);
                capRe[v] = Ops::Blend(capRe[v], lanes.re[v], escaped);
                capIm[v] = Ops::Blend(capIm[v], lanes.im[v], escaped);
                capCount[v] = Ops::Blend(capCount[v], n, escaped);
                active[v] = Ops::AndNot(escaped, active[v]);
                anyActive = Ops::Or(anyActive, active[v]);
            }
            if (Ops::Bits(anyActive) == 0) break;
        }
        // Every lane's result goes to out without asking which lanes finished: a lane still
        // iterating is written over later. Such lanes also stay in the list, copied down to the
        // front unconditionally and kept by counting them.
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            capRe[v] = Ops::Blend(capRe[v], lanes.re[v], active[v]);
            capIm[v] = Ops::Blend(capIm[v], lanes.im[v], active[v]);
            capCount[v] = Ops::Blend(capCount[v], n, active[v]);
            double re[kL], im[kL], d[kL], cr[kL], cRe[kL], cIm[kL], count[kL];
            Ops::Store(re, lanes.re[v]);
            Ops::Store(im, lanes.im[v]);
            Ops::Store(d, lanes.d[v]);
            Ops::Store(cRe, capRe[v]);
            Ops::Store(cIm, capIm[v]);
            Ops::Store(count, capCount[v]);
            if (kOwnC) Ops::Store(cr, lanes.cr[v]);
            const unsigned still = detailReached ? 0u : Ops::Bits(active[v]);
            QUORRALS_UNROLL
            for (int l = 0; l < kL; ++l) {
                std::uint32_t w = at + static_cast<std::uint32_t>(v * kL + l);
                if (w >= list.size) break;
                std::uint32_t index = list.index[w];
                out[index] = {static_cast<std::uint32_t>(count[l]), cRe[l], cIm[l]};
                list.re[kept] = re[l];
                list.im[kept] = im[l];
                list.d[kept] = d[l];
                list.cRe[kept] = kOwnC ? cr[l] : row.juliaCRe;
                list.index[kept] = index;
                kept += (still >> l) & 1u;
            }
        }
    }
    list.size = kept;
    list.Pad();
}

// Phase 2: the pixels of the list, each `stepsDone` steps into its iteration, fill the lanes one by
// one until each escapes or reaches detail. The lane state lives in registers for the whole run,
// so the event code is written out in the same function.
template <class Ops, int kVectors, bool kOwnC>
void LongSteps(const EscapeParams& params, const RowConstants<Ops>& row, const PixelList& list,
               std::uint32_t stepsDone, EscapeResult* out) {
    using L = Lanes<Ops, kVectors, kOwnC>;
    using Vec = typename Ops::Vec;
    constexpr int kL = L::kL;
    constexpr int kN = L::kN;
    constexpr std::uint64_t kNever = ~std::uint64_t{0};
    const std::uint64_t detail = params.detail;

    // Steps are counted from stepsDone, so that a lane's count is step - laneStart[lane].
    std::uint64_t step = stepsDone;
    std::uint64_t laneStart[kN];
    std::uint32_t laneItem[kN];
    const std::uint32_t lanesUsed = list.size < static_cast<std::uint32_t>(kN) ? list.size : kN;
    for (int n = 0; n < kN; ++n) {
        laneItem[n] = static_cast<std::uint32_t>(n);
        laneStart[n] = 0;
    }
    std::uint32_t live = LowBits(lanesUsed);
    std::uint32_t next = lanesUsed;  // first pixel of the list not yet in a lane
    // Lanes start in order, so the earliest to reach detail is always one of the first started.
    std::uint64_t nextDeadline = detail;

    L lanes;
    lanes.Load(list, 0);
    Vec keep[kVectors];
    QUORRALS_UNROLL
    for (int v = 0; v < kVectors; ++v) keep[v] = Ops::LanesOf((live >> (v * kL)) & L::kVectorBits);

    for (;;) {
        std::uint32_t finished = 0;
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v)
            finished |= Ops::Bits(Ops::And(lanes.Step(v, row), keep[v])) << (v * kL);
        ++step;
        if (finished == 0 && step != nextDeadline) continue;

        if (step == nextDeadline) {
            for (int n = 0; n < kN; ++n)
                if (((live >> n) & 1u) && laneStart[n] + detail == step) finished |= 1u << n;
        }
        double re[kN], im[kN];
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            Ops::Store(re + v * kL, lanes.re[v]);
            Ops::Store(im + v * kL, lanes.im[v]);
        }
        bool earliestGone = false;
        bool retired = false;
        for (; finished != 0; finished &= finished - 1) {
            int n = LowestBit(finished);
            out[list.index[laneItem[n]]] = {static_cast<std::uint32_t>(step - laneStart[n]), re[n], im[n]};
            earliestGone |= laneStart[n] + detail == nextDeadline;
            if (next < list.size) {
                // The next pixel takes the lane over.
                std::uint32_t item = next++;
                lanes.Start(n, list, item);
                laneItem[n] = item;
                laneStart[n] = step - stepsDone;
            } else {
                live &= ~(1u << n);
                retired = true;
            }
        }
        if (retired) {
            QUORRALS_UNROLL
            for (int v = 0; v < kVectors; ++v) keep[v] = Ops::LanesOf((live >> (v * kL)) & L::kVectorBits);
        }
        if (live == 0) return;
        if (earliestGone) {
            nextDeadline = kNever;
            for (int n = 0; n < kN; ++n) {
                std::uint64_t end = laneStart[n] + detail;
                if (((live >> n) & 1u) && end < nextDeadline) nextDeadline = end;
            }
        }
    }
}

template <class Ops, int kVectors, bool kOwnC>
void IterateRun(const EscapeParams& params, const RowConstants<Ops>& row, PixelList& list,
                EscapeResult* out) {
    std::uint32_t shortSteps = params.detail < kShortSteps ? params.detail : kShortSteps;
    ShortSteps<Ops, kVectors, kOwnC>(params, row, shortSteps, list, out);
    if (list.size != 0) LongSteps<Ops, kVectors, kOwnC>(params, row, list, shortSteps, out);
}

template <class Ops, int kVectors>
void EscapeRunVector(const EscapeParams& params, const ImageMapping& mapping, double y,
                     std::uint32_t first, std::uint32_t count, EscapeResult* out) {
    const RowConstants<Ops> row = MakeRowConstants<Ops>(params, y);
    PixelList list;
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t n = count - done < kRunPixels ? count - done : kRunPixels;
        PrepareRun<Ops>(params, mapping, row, first + done, n, list, out + done);
        if (list.size != 0) {
            if (params.usePoint) {
                IterateRun<Ops, kVectors, true>(params, row, list, out + done);
            } else {
                IterateRun<Ops, kVectors, false>(params, row, list, out + done);
            }
        }
        done += n;
    }
}

}  // namespace

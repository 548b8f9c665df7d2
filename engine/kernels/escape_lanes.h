// The escape loop on vectors of pixels, shared by the SSE2 and AVX2 kernels. Included only by
// kernel sources, each of which supplies its instruction set as a small Ops class.
//
// Every lane performs exactly the reference loop's operations in its order, so counts and final
// z come out bit for bit: the point x = (k*dx)/width + x1, c.re = (usePoint ? x : 0.0) +
// constantReal, then per step newRe = (re*re - sq) + c.re, newIm = (im*re)*2 + c.im and the test
// !(re*re + sq <= 4), where sq = im*im. A lane carries re*re - sq from one step to the next
// rather than both products. Ops::TwiceAdd may use a fused multiply-add for t*2 + c.im: doubling
// is exact (|t| <= 2 while a lane iterates, so it cannot overflow), so it rounds once exactly as
// the separate add does. No fused multiply-add: where the processor has one, (im*re)*2 + c.im
// would still round as the reference does (doubling is exact), but the product by 2 runs on the
// multipliers, leaving the adders, which the other steps keep busier, their share.
//
// One step's dependency chain is much longer than the time the processor needs to issue it, so
// several independent vectors are kept in flight. A run of pixels goes through two phases:
//  1. Short steps: groups of consecutive pixels start together and iterate for at most
//     kShortSteps steps (all of detail when it is at most kShortStepsMax), until every lane has
//     escaped. The loop stores each step's z and counts each lane's steps, and each pixel's final
//     z is looked up afterwards, so no lane ever leaves the loop by itself. Most pixels of a
//     typical view end here.
//  2. Long steps: the pixels still iterating fill the lanes one by one. The loop only notices that
//     a lane escaped, reached detail or came back to a state it had before (a periodic orbit); the
//     event code, rare by now, writes its result and gives the lane the next pixel at once, so no
//     lane idles while the others run on.
// A lane that has finished keeps computing whatever it holds; its results are never read again.
//
// The instructions come from the set's vocabulary (sse2_ops.h, avx2_ops.h) and the few operations
// each kernel source adds to it (SameBits, SpreadBits and LanesOf of a Spread). Everything sits in
// an anonymous namespace: each kernel source compiles its own copy with its own instruction set,
// and no function of it may be shared with code built for another.
#pragma once

#include <bit>
#include <cstdint>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

#include "engine/escape.h"
#include "engine/kernels/escape_periodic.h"
#include "engine/mapping.h"

namespace quorrals {

// Loops over the vectors of a lane group must be unrolled completely: only with constant indices
// can the compiler keep the lane state in registers instead of storing it on every step. Loops over
// its lanes (at most 16) too, so that their scans select rather than branch.
#if defined(__clang__)
#define QUORRALS_UNROLL _Pragma("unroll")
#elif defined(__GNUC__)
#define QUORRALS_UNROLL _Pragma("GCC unroll 16")
#else
#define QUORRALS_UNROLL
#endif

// Each phase is compiled as a function of its own, so that the register allocation of one loop
// does not suffer from the other.
#if defined(_MSC_VER)
#define QUORRALS_NOINLINE __declspec(noinline)
#else
#define QUORRALS_NOINLINE __attribute__((noinline))
#endif

namespace {

// Pixels are iterated in runs of at most this many: the end of each run leaves lanes idle while
// its slowest pixels finish, so the runs are long (a row of most pictures is one run). Its lists
// take about 75 KB of stack.
constexpr std::uint32_t kRunPixels = 2048;
// Room to pad a list to whole groups of vectors.
constexpr std::uint32_t kRunSlack = 32;
// Steps of the first phase before the long phase takes over. Longer, more lanes idle in their
// groups; shorter, more pixels reach the long phase, whose events cost about ten steps each. 48
// does a little better than 32 on the benchmark's default and Julia views, and as well on the
// deep one.
constexpr std::uint32_t kShortSteps = 48;
// Up to this detail the first phase does every step. Its record of z then takes up to
// (kShortStepsMax + 1) * 16 bytes a lane on the stack, 25 KB for twelve lanes.
constexpr std::uint32_t kShortStepsMax = 128;

static_assert(kShortStepsMax <= 0xFF, "the first phase counts each lane's steps in one byte");

// For each pattern of eight bits, a word whose byte i is bit i: adding it counts one step for each
// lane of the pattern.
struct ByteOfEachBit {
    std::uint64_t bytes[256];
};

constexpr ByteOfEachBit MakeByteOfEachBit() {
    ByteOfEachBit table{};
    for (int bits = 0; bits < 256; ++bits)
        for (int i = 0; i < 8; ++i)
            if ((bits >> i) & 1) table.bytes[bits] |= std::uint64_t{1} << (8 * i);
    return table;
}

constexpr ByteOfEachBit kByteOfEachBit = MakeByteOfEachBit();

// A periodic lane's last few steps are done by the event code, one lane alone, rather than by the
// lane running on to an event of its own: up to this many, which take about as long as that event.
constexpr std::uint64_t kStepsAheadAlone = 12;

// A saved real part no iterating lane can hold: it passed the bailout test, so |re| <= 2.
constexpr double kNotAState = 8.0;

// For each pattern of lane bits, a vector whose lanes are all ones where the bit is set.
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

template <int kLanes>
constexpr LaneMaskTable<kLanes> kLaneMasks = MakeLaneMasks<kLanes>();

// The mask of the lanes whose bit is set.
template <class Ops>
typename Ops::Vec LanesOf(unsigned bits) {
    return Ops::LoadAligned(kLaneMasks<Ops::kLanes>.masks[bits]);
}

inline std::uint32_t LowBits(std::uint32_t n) { return n >= 32 ? ~0u : (1u << n) - 1u; }

// The position of the lowest set bit of a word that is not 0.
inline int LowestBit(std::uint32_t bits) {
#if defined(_MSC_VER)
    unsigned long n = 0;
    _BitScanForward(&n, bits);
    return static_cast<int>(n);
#else
    return __builtin_ctz(bits);
#endif
}

// The least of the values of the lanes whose bit is set in live, ~0 when there is none. Selects
// rather than branches: which lane holds the least is anybody's guess, and a mispredicted branch
// costs more than the whole scan.
template <int kN>
inline std::uint64_t LeastOfLive(const std::uint64_t* values, std::uint32_t live) {
    std::uint64_t least = ~std::uint64_t{0};
    QUORRALS_UNROLL
    for (int n = 0; n < kN; ++n) {
        const std::uint64_t value = ((live >> n) & 1u) ? values[n] : ~std::uint64_t{0};
        least = value < least ? value : least;
    }
    return least;
}

// Pixels still iterating after the first phase, in pixel order, with the state of each.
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

// What every pixel of the row shares.
template <class Ops>
struct RowConstants {
    using Vec = typename Ops::Vec;
    const EscapeParams& params;
    double y;
    double juliaCRe;  // (0.0 + constantReal), the c.re of every pixel when usePoint is clear
    double cImOfRow;  // (usePoint ? y : 0.0) + constantImag, the c.im of every pixel of the row
    Vec yv;
    Vec sq0;  // y*y, the first im*im
    Vec cIm;
    Vec sharedCRe;  // juliaCRe in every lane
    Vec constantReal;
    Vec four;
    Vec two;
    Vec dx;
    Vec width;
    Vec x1;
};

template <class Ops>
RowConstants<Ops> MakeRowConstants(const EscapeParams& params, const ImageMapping& mapping, double y) {
    const double juliaCRe = 0.0 + params.constantReal;
    const double cIm = (params.usePoint ? y : 0.0) + params.constantImag;
    return {params,
            y,
            juliaCRe,
            cIm,
            Ops::Set1(y),
            Ops::Set1(y * y),
            Ops::Set1(cIm),
            Ops::Set1(juliaCRe),
            Ops::Set1(params.constantReal),
            Ops::Set1(kBailout),
            Ops::Set1(2.0),
            Ops::Set1(mapping.dx),
            Ops::Set1(mapping.width),
            Ops::Set1(mapping.x1)};
}

// The state of kVectors vectors of lanes. kOwnC: each lane carries its own c.re (usePoint set);
// otherwise all lanes share the constant one.
template <class Ops, int kVectors, bool kOwnC>
struct OrbitLanes {
    using Vec = typename Ops::Vec;
    static constexpr int kL = Ops::kLanes;
    static constexpr int kN = kVectors * kL;
    static constexpr std::uint32_t kVectorBits = (1u << kL) - 1u;
    static_assert(kN <= 32, "lane bits are kept in one 32-bit word");

    Vec re[kVectors], im[kVectors], d[kVectors], cr[kVectors];

    // The pixels k = first .. first + kN - 1 at their start; returns x*x for the start test.
    void Start(const RowConstants<Ops>& row, std::uint32_t first, Vec* xx) {
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            // first + kN stays far below 2^53, so the column is an exact double.
            Vec k = Ops::Add(Ops::Set1(static_cast<double>(first) + static_cast<double>(v * kL)), Ops::Ramp());
            Vec x = Ops::Add(Ops::Div(Ops::Mul(k, row.dx), row.width), row.x1);
            xx[v] = Ops::Mul(x, x);
            re[v] = x;
            im[v] = row.yv;
            d[v] = Ops::Sub(xx[v], row.sq0);
            if (kOwnC) cr[v] = Ops::Add(x, row.constantReal);
        }
    }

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
        Vec newIm = Ops::TwiceAdd(Ops::Mul(im[v], re[v]), row.two, row.cIm);
        re[v] = newRe;
        im[v] = newIm;
        Vec rr = Ops::Mul(newRe, newRe);
        Vec sq = Ops::Mul(newIm, newIm);
        d[v] = Ops::Sub(rr, sq);
        return Ops::NotAtMost(Ops::Add(rr, sq), row.four);
    }

    // One step of every vector; returns the bits of the lanes outside the bailout now and, with
    // kRepeats, of those whose z is bit for bit the saved one. kMasked: only the lanes of keep.
    template <bool kRepeats, bool kMasked>
    std::uint32_t StepAll(const RowConstants<Ops>& row, const double* savedRe, const double* savedIm,
                          const Vec* keep) {
        std::uint32_t bits = 0;
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            Vec ended = Step(v, row);
            if (kRepeats) ended = Ops::Or(ended, Ops::SameBits(re[v], im[v], savedRe + v * kL, savedIm + v * kL));
            if (kMasked) ended = Ops::And(ended, keep[v]);
            bits |= Ops::MaskBits(ended) << (v * kL);
        }
        return bits;
    }

    // Lane n takes over pixel `item` of the list. Every vector is blended, most with an empty
    // mask, since a branch on the lane's vector would be mispredicted half the time.
    void Take(int n, const PixelList& list, std::uint32_t item) {
        const Vec newRe = Ops::Set1(list.re[item]);
        const Vec newIm = Ops::Set1(list.im[item]);
        const Vec newD = Ops::Set1(list.d[item]);
        const Vec newCr = Ops::Set1(list.cRe[item]);
        const typename Ops::Spread lane = Ops::SpreadBits(1u << n);
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            const Vec m = Ops::LanesOf(lane, v * kL);
            re[v] = Ops::Blend(re[v], newRe, m);
            im[v] = Ops::Blend(im[v], newIm, m);
            d[v] = Ops::Blend(d[v], newD, m);
            if (kOwnC) cr[v] = Ops::Blend(cr[v], newCr, m);
        }
    }
};

// Phase 1 over the pixels first .. first + count - 1 of the row: writes every pixel to out, and
// keeps each one still iterating after `steps` steps in the list, in order, with its state then
// (its result in out is written over later). `steps` is at most kShortStepsMax.
template <class Ops, int kVectors, bool kOwnC>
QUORRALS_NOINLINE void ShortSteps(const RowConstants<Ops>& row, std::uint32_t first, std::uint32_t count,
                                  std::uint32_t steps, PixelList& list, EscapeResult* out) {
    using L = OrbitLanes<Ops, kVectors, kOwnC>;
    using Vec = typename Ops::Vec;
    constexpr int kL = L::kL;
    constexpr int kN = L::kN;
    // z before the first step and after each one, and the lanes still going after each step.
    struct StepRecord {
        double re[kN];
        double im[kN];
    };
    StepRecord record[kShortStepsMax + 1];
    constexpr int kCountWords = (kN + 7) / 8;
    const bool detailReached = steps == row.params.detail;
    std::uint32_t kept = 0;
    for (std::uint32_t at = 0; at < count; at += kN) {
        const std::uint32_t lanesUsed = count - at < static_cast<std::uint32_t>(kN) ? count - at : kN;
        L lanes;
        Vec xx[kVectors];
        lanes.Start(row, first + at, xx);
        std::uint32_t outsideAtStart = 0;
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            outsideAtStart |= Ops::MaskBits(Ops::NotAtMost(Ops::Add(xx[v], row.sq0), row.four)) << (v * kL);
            Ops::Store(record[0].re + v * kL, lanes.re[v]);
            Ops::Store(record[0].im + v * kL, lanes.im[v]);
        }
        // Detail 0 or outside the bailout: no step at all, count 0 and z the start point.
        const std::uint32_t started = steps == 0 ? 0u : LowBits(lanesUsed) & ~outsideAtStart;
        // Each lane counts the steps it was still going at, one byte a lane in words of eight: in
        // general-purpose registers, so that the loop leaves the vector registers to the lanes.
        std::uint64_t taken[kCountWords] = {};
        std::uint32_t alive = started;
        std::uint32_t s = 0;
        while (alive != 0 && s < steps) {
            std::uint32_t outside = 0;
            ++s;
            QUORRALS_UNROLL
            for (int w = 0; w < kCountWords; ++w) taken[w] += kByteOfEachBit.bytes[(alive >> (8 * w)) & 0xFFu];
            QUORRALS_UNROLL
            for (int v = 0; v < kVectors; ++v) {
                outside |= Ops::MaskBits(lanes.Step(v, row)) << (v * kL);
                Ops::Store(record[s].re + v * kL, lanes.re[v]);
                Ops::Store(record[s].im + v * kL, lanes.im[v]);
            }
            alive &= ~outside;
        }
        // A lane that escaped on step c has taken c steps and its z is the one after step c.
        for (std::uint32_t n = 0; n < lanesUsed; ++n) {
            const std::uint32_t c = static_cast<std::uint32_t>(taken[n / 8] >> (8 * (n % 8))) & 0xFFu;
            out[at + n] = {c, record[c].re[n], record[c].im[n]};
        }
        if (alive == 0 || detailReached) continue;
        double re[kN], im[kN], d[kN], cr[kN];
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            Ops::Store(re + v * kL, lanes.re[v]);
            Ops::Store(im + v * kL, lanes.im[v]);
            Ops::Store(d + v * kL, lanes.d[v]);
            if (kOwnC) Ops::Store(cr + v * kL, lanes.cr[v]);
        }
        for (std::uint32_t e = alive; e != 0; e &= e - 1) {
            int n = LowestBit(e);
            list.re[kept] = re[n];
            list.im[kept] = im[n];
            list.d[kept] = d[n];
            list.cRe[kept] = kOwnC ? cr[n] : row.juliaCRe;
            list.index[kept] = at + static_cast<std::uint32_t>(n);
            ++kept;
        }
    }
    list.size = kept;
    list.Pad();
}

// Phase 2: the pixels of the list, each `stepsDone` steps into its iteration, fill the lanes one by
// one until each escapes, reaches detail or is found periodic. The lane state lives in registers
// for the whole run, so the event code is written out in the same function.
//
// Cycles: each lane compares its z bit for bit with a state saved from the same pixel (Brent's
// way: first saved soon after the lane enters the phase, the saved state is refreshed whenever the
// lane's count has doubled since it was saved). Whatever the schedule, a match is exact. A
// match after p steps means the orbit repeats with period p from there on: it never escapes, and
// its z at detail is the one (detail - count) mod p steps ahead: the event code takes a few such
// steps itself (kStepsAheadAlone) and otherwise lets the lane run just those steps more. To keep
// the cost low on views that escape quickly, the comparison is made only on steps that are
// multiples of kCheckEvery, states are saved only on such steps (so a saved state on the cycle is
// met again on one of them, at the latest kCheckEvery periods later), and refreshes are done at
// the next such event of any kind, or by an event of their own no sooner than kRefreshGap steps
// after the last one. Without kFindCycles the lanes neither compare nor save: only escapes and
// deadlines end them.
template <class Ops, int kVectors, bool kOwnC, bool kFindCycles>
QUORRALS_NOINLINE void LongSteps(const RowConstants<Ops>& row, const PixelList& list, std::uint32_t stepsDone,
                                 EscapeResult* out) {
    using L = OrbitLanes<Ops, kVectors, kOwnC>;
    using Vec = typename Ops::Vec;
    constexpr int kL = L::kL;
    constexpr int kN = L::kN;
    constexpr std::uint64_t kNever = ~std::uint64_t{0};
    constexpr std::uint64_t kCheckEvery = 8;
    constexpr std::uint64_t kRefreshGap = 64;
    // A lane's first state is saved this soon after it enters the phase: an orbit that has already
    // settled on its cycle is then found at once rather than after its count has doubled.
    constexpr std::uint64_t kFirstSaveAfter = 8;
    const auto checked = [](std::uint64_t s) { return kFindCycles && s % kCheckEvery == 0; };
    // A lane's first save, or none at all.
    const auto firstRefresh = [](std::uint64_t s) { return kFindCycles ? s + kFirstSaveAfter : kNever; };
    // The first step at or after s on which states may be saved.
    const auto refreshStep = [](std::uint64_t s) {
        return s == kNever ? kNever : (s + kCheckEvery - 1) / kCheckEvery * kCheckEvery;
    };
    const std::uint64_t detail = row.params.detail;

    // Steps are counted from stepsDone, so that a lane's count is step - laneStart[lane].
    std::uint64_t step = stepsDone;
    std::uint64_t laneStart[kN];
    std::uint64_t laneEnd[kN];    // the step at which the lane's result is that of detail
    std::uint64_t laneSaved[kN];  // the step at which its saved state was taken
    std::uint64_t laneRefresh[kN];  // the step from which its saved state is due to be replaced
    std::uint32_t laneItem[kN];
    alignas(32) double savedRe[kN];
    alignas(32) double savedIm[kN];
    const std::uint32_t lanesUsed = list.size < static_cast<std::uint32_t>(kN) ? list.size : kN;
    for (int n = 0; n < kN; ++n) {
        laneItem[n] = static_cast<std::uint32_t>(n);
        laneStart[n] = 0;
        laneEnd[n] = detail;
        laneSaved[n] = step;
        laneRefresh[n] = firstRefresh(step);
        savedRe[n] = kNotAState;
        savedIm[n] = 0.0;
    }
    std::uint32_t live = LowBits(lanesUsed);
    std::uint32_t next = lanesUsed;  // first pixel of the list not yet in a lane
    std::uint64_t nextDeadline = detail;
    std::uint64_t nextRefresh = firstRefresh(step);
    std::uint64_t nextEvent = nextDeadline < refreshStep(nextRefresh) ? nextDeadline : refreshStep(nextRefresh);

    L lanes;
    lanes.Load(list, 0);
    // Lane n takes the next pixel of the list at this step; its saved state is forgotten by the
    // caller.
    const auto takeNext = [&](int n) {
        const std::uint32_t item = next++;
        lanes.Take(n, list, item);
        laneItem[n] = item;
        laneStart[n] = step - stepsDone;
        laneEnd[n] = laneStart[n] + detail;
        laneRefresh[n] = firstRefresh(step);
        if (laneRefresh[n] < nextRefresh) nextRefresh = laneRefresh[n];
    };
    // The next deadline, or the next refresh, no sooner than kRefreshGap steps from now.
    const auto upcomingEvent = [&] {
        const std::uint64_t refreshEvent =
            refreshStep(nextRefresh > step + kRefreshGap ? nextRefresh : step + kRefreshGap);
        return nextDeadline < refreshEvent ? nextDeadline : refreshEvent;
    };
    Vec keep[kVectors];
    QUORRALS_UNROLL
    for (int v = 0; v < kVectors; ++v) keep[v] = LanesOf<Ops>((live >> (v * kL)) & L::kVectorBits);

    for (;;) {
        std::uint32_t finished = 0;
        // The comparison with the saved states is made on every kCheckEvery-th step only.
        if (next < list.size) {
            // Every lane is live while pixels wait, so no mask is needed.
            do {
                finished = checked(step + 1) ? lanes.template StepAll<true, false>(row, savedRe, savedIm, keep)
                                             : lanes.template StepAll<false, false>(row, savedRe, savedIm, keep);
                ++step;
            } while (finished == 0 && step != nextEvent);
            // The common event, which needs none of the general bookkeeping below: one lane
            // escaped, on a step before the next deadline and without comparison. Refresh events
            // fall on comparison steps, so on such a step the loop stopped only for an escape; the
            // test of finished says so anyway, since no lowest bit of nothing may be taken.
            if ((finished != 0) & ((finished & (finished - 1)) == 0) & (step != nextDeadline) & !checked(step)) {
                const int n = LowestBit(finished);
                const int v = n / kL;
                double re[kN], im[kN];
                QUORRALS_UNROLL
                for (int w = 0; w < kVectors; ++w) {
                    Ops::Store(re + w * kL, lanes.re[w]);
                    Ops::Store(im + w * kL, lanes.im[w]);
                }
                out[list.index[laneItem[n]]] = {static_cast<std::uint32_t>(step - laneStart[n]), re[n], im[n]};
                const bool heldDeadline = laneEnd[n] == nextDeadline;
                takeNext(n);
                // The new pixel must never match the old one's saved state: one whole vector again.
                if constexpr (kFindCycles) {
                    double* saved = savedRe + v * kL;
                    Ops::Store(saved, Ops::Blend(Ops::Load(saved), Ops::Set1(kNotAState), LanesOf<Ops>(1u << (n % kL))));
                }
                // The new lane's deadline is the latest of all. Every lane is live while pixels
                // wait: a constant mask leaves the selects out.
                if (heldDeadline) nextDeadline = LeastOfLive<kN>(laneEnd, LowBits(kN));
                nextEvent = upcomingEvent();
                continue;
            }
        } else {
            do {
                finished = checked(step + 1) ? lanes.template StepAll<true, true>(row, savedRe, savedIm, keep)
                                             : lanes.template StepAll<false, true>(row, savedRe, savedIm, keep);
                ++step;
            } while (finished == 0 && step != nextEvent);
        }

        if (step == nextDeadline) {
            QUORRALS_UNROLL
            for (int n = 0; n < kN; ++n) finished |= static_cast<std::uint32_t>(laneEnd[n] == step) << n;
            finished &= live;
        }
        double re[kN], im[kN];
        QUORRALS_UNROLL
        for (int v = 0; v < kVectors; ++v) {
            Ops::Store(re + v * kL, lanes.re[v]);
            Ops::Store(im + v * kL, lanes.im[v]);
        }
        const bool repeatsSeen = checked(step);
        bool deadlinesMoved = false;
        bool retired = false;
        std::uint32_t forget = 0;  // lanes whose saved state no longer counts
        for (; finished != 0; finished &= finished - 1) {
            int n = LowestBit(finished);
            const std::uint64_t count = step - laneStart[n];
            deadlinesMoved |= laneEnd[n] == nextDeadline;
            // On a step with the comparison, a lane neither outside nor at its end is periodic.
            if (repeatsSeen && step != laneEnd[n] && re[n] * re[n] + im[n] * im[n] <= kBailout) {
                // Periodic: run on to the z that detail steps would give.
                std::uint64_t ahead = (detail - count) % (step - laneSaved[n]);
                forget |= 1u << n;
                laneSaved[n] = step;
                if (ahead > kStepsAheadAlone) {
                    laneEnd[n] = step + ahead;
                    laneRefresh[n] = kNever;
                    deadlinesMoved = true;
                    continue;
                }
                StepPeriodic(re[n], im[n], list.cRe[laneItem[n]], row.cImOfRow, ahead);
                laneEnd[n] = step;
            }
            const std::uint64_t resultCount = step == laneEnd[n] ? detail : count;
            out[list.index[laneItem[n]]] = {static_cast<std::uint32_t>(resultCount), re[n], im[n]};
            if (next < list.size) {
                takeNext(n);
                forget |= 1u << n;
            } else {
                live &= ~(1u << n);
                retired = true;
            }
        }
        // Whole vectors, so that the loop's loads of them need not wait for narrower stores.
        if (forget != 0) {
            QUORRALS_UNROLL
            for (int v = 0; v < kVectors; ++v) {
                const Vec m = LanesOf<Ops>((forget >> (v * kL)) & L::kVectorBits);
                Ops::Store(savedRe + v * kL, Ops::Blend(Ops::Load(savedRe + v * kL), Ops::Set1(kNotAState), m));
            }
        }
        if (retired) {
            QUORRALS_UNROLL
            for (int v = 0; v < kVectors; ++v) keep[v] = LanesOf<Ops>((live >> (v * kL)) & L::kVectorBits);
        }
        if (live == 0) return;
        if (deadlinesMoved) {
            nextDeadline = LeastOfLive<kN>(laneEnd, live);
        }
        if (step >= nextRefresh && checked(step)) {
            std::uint32_t due = 0;
            QUORRALS_UNROLL
            for (int n = 0; n < kN; ++n) due |= static_cast<std::uint32_t>(laneRefresh[n] <= step) << n;
            due &= live;
            QUORRALS_UNROLL
            for (int v = 0; v < kVectors; ++v) {
                const Vec m = LanesOf<Ops>((due >> (v * kL)) & L::kVectorBits);
                Ops::Store(savedRe + v * kL, Ops::Blend(Ops::Load(savedRe + v * kL), lanes.re[v], m));
                Ops::Store(savedIm + v * kL, Ops::Blend(Ops::Load(savedIm + v * kL), lanes.im[v], m));
            }
            for (; due != 0; due &= due - 1) {
                int n = LowestBit(due);
                laneSaved[n] = step;
                laneRefresh[n] = step + (step - laneStart[n]);
            }
            nextRefresh = LeastOfLive<kN>(laneRefresh, live);
        }
        nextEvent = upcomingEvent();
    }
}

template <class Ops, int kVectors, bool kOwnC, bool kFindCycles>
void IterateRun(const RowConstants<Ops>& row, std::uint32_t first, std::uint32_t count, PixelList& list,
                EscapeResult* out) {
    const std::uint32_t detail = row.params.detail;
    // A small detail is done in the first phase alone: lanes waiting for the others in their group
    // cost less than the long phase's event for every pixel.
    const std::uint32_t shortSteps = detail <= kShortStepsMax ? detail : kShortSteps;
    ShortSteps<Ops, kVectors, kOwnC>(row, first, count, shortSteps, list, out);
    if (list.size != 0) LongSteps<Ops, kVectors, kOwnC, kFindCycles>(row, list, shortSteps, out);
}

template <class Ops, int kVectors>
void EscapeRunVector(const EscapeParams& params, const ImageMapping& mapping, double y,
                     std::uint32_t first, std::uint32_t count, EscapeResult* out) {
    const RowConstants<Ops> row = MakeRowConstants<Ops>(params, mapping, y);
    PixelList list;
    for (std::uint32_t done = 0; done < count;) {
        std::uint32_t n = count - done < kRunPixels ? count - done : kRunPixels;
        // A view of the plane always looks for cycles: whether an orbit can settle depends on each
        // pixel's own c.
        if (params.usePoint) {
            IterateRun<Ops, kVectors, true, true>(row, first + done, n, list, out + done);
        } else if (params.findCycles) {
            IterateRun<Ops, kVectors, false, true>(row, first + done, n, list, out + done);
        } else {
            IterateRun<Ops, kVectors, false, false>(row, first + done, n, list, out + done);
        }
        done += n;
    }
}

}  // namespace

}  // namespace quorrals

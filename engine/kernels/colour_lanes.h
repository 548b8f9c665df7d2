// The colouring of escape results on vectors, shared by the SSE2 and AVX2 colour kernels. Included
// only by kernel sources, each of which supplies its instruction set's vocabulary (sse2_ops.h,
// avx2_ops.h) with the few loads and stores the colouring adds to it. Every
// lane ends with the word ColourForEscape gives, bit for bit: either the lanes compute it, or the
// pixel is handed to ColourForEscape itself.
//
// Why the lanes may use a cheap logarithm and still match the reference word for word:
//
//  1. The smooth value v(L) = (offset - L*factor) + count, with L = ln(ln m), is a chain of
//     roundings of monotone operations, so it is monotone (falling) in L. If the L that
//     SmoothEscapeValue's logarithms produce lies in [lLow, lHigh], its v lies in
//     [v(lHigh), v(lLow)], both evaluated here with the same operations in the same order (the
//     equivalence test holds SmoothEscapeValue to that order).
//  2. Within one band (the same trunc(v)/20), PaletteColour makes each channel a + trunc(d*f) with
//     f = (clamp(v) - 20*band)*0.05: the clamps to [-1, 2^32 - 1], the subtraction, the products
//     and the truncation are monotone, so each channel is monotone in v across the band. If both
//     ends of the interval lie in one band and give the same word, so does every v between them,
//     the reference's among them. Otherwise the interval may hold a point where the word changes
//     (a band start, a channel's truncation step) and the pixel goes to ColourForEscape. Values
//     at the clamps need no case of their own: the clamps are monotone too.
//  3. The interval for L, from two fast logarithms. FastLn(x), for x from 0.6875 to the largest
//     double, splits x = 2^k * y with y in [0.6875, 1.375) on the bits (exact) and sums
//     k*ln2 + 2*atanh(s), s = (y - 1)/(y + 1), |s| <= 0.185186, with the series up to s^5.
//     The terms left out add up to less than 2|s|^7 / (7(1 - s^2)) < 2.2097e-6. The roundings (y - 1 is
//     exact; s, the polynomial and s*p within a few units of 2^-53 of |ln y| <= 0.375; k*ln2 with
//     k <= 1024 within 2.2e-13) stay below 1e-12. So |FastLn(x) - ln x| <= T = 2.2097e-6 + 1e-12.
//     The first logarithm takes r2 = re*re + im*im, halved, instead of ln of the rounded square
//     root m: ln m = ln(r2)/2 + ln(1 + e) with |e| <= 2^-53, so the lanes' a is within
//     T/2 + 1.2e-16 of ln m. Only r2 >= 4 takes this path, where m >= 2 and ln m >= ln 2 > 0.6931;
//     there a >= 0.6875 lies in FastLn's range again, and a's error moves ln a by at most
//     (T/2 + 1.2e-16)/(0.6931 - T) < 1.5940e-6. This is where the conditioning of ln(ln m)
//     enters: the absolute error of L is the relative error of ln m, so it stays small because
//     ln m never comes near 0 here; near m = e, where L itself is near 0, nothing grows, since v
//     is measured absolutely. The second FastLn adds T. On the reference side, a logarithm within
//     one unit in the last place (correctly rounded or not) moves ln(ln m) by at most 2^-52 for the
//     inner one and 2^-52 * |L| < 2^-52 * 5.9 for the outer one: below 2e-15 together. In all
//     |L_reference - L_lanes| < 1.5940e-6 + 2.2097e-6 + 2e-15 < 3.8037e-6, and the lanes take
//     [L - 2^-18, L + 2^-18] (2^-18 = 3.8147e-6; the 1.1e-8 to spare also covers the rounding of
//     L -+ 2^-18, below 1e-15, and reference logarithms even a million units off).
//  4. Only the lower end is evaluated: v(lHigh) with the smooth value's own operations. The upper
//     end needs no second evaluation, as the two differ by a known amount: lLow and lHigh (each
//     |L| < 7, so within 2^-51 of l -+ 2^-18) lie less than 2^-17 + 2^-50 apart, the products with
//     the factor 1.4427 and the subtractions from the offset (all below 16 in magnitude) each round
//     by at most 2^-50, and the additions of the count by at most half a unit of v < 2^32 (the count is below 2^32 and
//     the rest below 0.86), 2^-22 each: v(lLow) - v(lHigh) < 2^-17 * 1.4427 + 2^-21 + 1e-14. Wv = 2^-17 * 1.4427 + 2^-20 bounds
//     it with room for rounding low + Wv. With X = clamp(v(lHigh)) - bandStart (exact), the
//     reference's value in the same band is fl(Xr * 0.05) with 0 <= Xr - X <= Wv (the clamps
//     shorten distances), so it lies in [fLow, fLow + Wv * 0.05 + 2^-50] with fLow = fl(X * 0.05)
//     (the roundings of the products, of fLow + W and of 0.05 * Wv stay below 2^-52 together). A
//     reference value at or past the next band start has Xr >= 20, so X*0.05 + W >= 20*0.05 > 1:
//     an upper end in f below 1 still proves the band.
//  The interval is about 1.2e-5 wide in v, while one channel's steps lie at least 1/(255*0.05) =
//  0.078 apart and bands 20 apart, so about one escaped pixel in 10000 goes to ColourForEscape:
//  a shorter series (one term less than a tighter bracket would need) costs less than those.
//  Lanes outside the path's range go there too: r2 below 4 (only in results no escape loop
//  makes), r2 infinite or not a number.
//
// Everything sits in an anonymous namespace: each kernel source compiles its own copy with its own
// instruction set, and no function of it may be shared with code built for another. Nothing here
// calls an inline function of a shared header.
#pragma once

#include <emmintrin.h>

#include <cstdint>
#include <limits>

#include "engine/escape.h"
#include "engine/palette.h"
#include "engine/word_order.h"

namespace quorrals {

namespace {

constexpr std::uint64_t kReductionBaseBits = 0x3FE6000000000000;  // 0.6875
constexpr std::uint64_t kTwoTo52Bits = 0x4330000000000000;
constexpr double kTwoTo52 = 4503599627370496.0;
constexpr double kTwoTo31 = 2147483648.0;
constexpr double kLn2 = 0.6931471805599453;  // 0x3FE62E42FEFA39EF, the double nearest ln 2
constexpr double kLnBracket = 1.0 / 262144.0;  // 2^-18, see above
constexpr double kLowestColouredValue = -1.0;
constexpr double kHighestColouredValue = 4294967295.0;
// Wv and W of item 4.
constexpr double kValueWidth = 2.0 * kLnBracket * kSmoothingFactor + 1.0 / 1048576.0;
constexpr double kBlendWidth = kValueWidth * kPaletteBlendFactor + 1.0 / 1125899906842624.0;
constexpr double kOneCycle = 1.0 / (kPaletteBandWidth * kPaletteCycleLength);
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// The palette as the lanes read it: the start word of each band and the signed steps b - a of the
// blend to the next entry, nine bits a channel: blue and green in bits 0 and 9, red from bit 18 up,
// so that arithmetic shifts alone take them out. Sixteen entries, so any four-bit index reads inside.
struct alignas(32) PaletteLanes {
    std::int32_t start[16];
    std::int32_t delta[16];
};

constexpr PaletteLanes MakePaletteLanes() {
    PaletteLanes lanes{};
    for (std::uint32_t i = 0; i < kPaletteCycleLength; ++i) {
        lanes.start[i] = static_cast<std::int32_t>(kPalette[i]);
        std::uint32_t packed = 0;
        for (int k = 0; k < 3; ++k) {
            std::int32_t a = static_cast<std::int32_t>((kPalette[i] >> (8 * k)) & 0xFFu);
            std::int32_t b = static_cast<std::int32_t>((kPalette[i + 1] >> (8 * k)) & 0xFFu);
            packed |= (static_cast<std::uint32_t>(b - a) & (k == 2 ? 0x3FFFu : 0x1FFu)) << (9 * k);
        }
        lanes.delta[i] = static_cast<std::int32_t>(packed);
    }
    return lanes;
}

constexpr PaletteLanes kPaletteLanes = MakePaletteLanes();

// The lanes whose 32-bit mask is set, as bits.
unsigned Int32Bits(__m128i mask) { return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(mask))); }

// 0x00RRGGBB to 0x00BBGGRR in every lane; byte 3 is 0.
__m128i SwapRedBlueLanes(__m128i w) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(w, byte), 16), _mm_srli_epi32(w, 16)),
                        _mm_and_si128(w, _mm_set1_epi32(0xFF00)));
}

// The colouring's steps on the vectors of one instruction set.
template <class Ops>
struct LaneColouring {
    using Vec = typename Ops::Vec;
    using Bits64 = typename Ops::Bits64;
    static constexpr int kL = Ops::kLanes;
    static constexpr unsigned kAll = (1u << kL) - 1u;

    // scale * ln x for x from 0.6875 up to the largest double, ln x within 2.21e-6. A scale of a
    // power of 2 scales every constant and every rounding exactly: half of FastLn(x, 1) bit for bit.
    static Vec FastLn(Vec x, double scale = 1.0) {
        const Bits64 bits = Ops::AsBits(x);
        const Bits64 k = Ops::ShiftRight52(Ops::Sub64(bits, Ops::Set64(kReductionBaseBits)));
        const Vec y = Ops::FromBits(Ops::Sub64(bits, Ops::ShiftLeft52(k)));
        const Vec kd = Ops::Sub(Ops::FromBits(Ops::Or64(k, Ops::Set64(kTwoTo52Bits))), Ops::Set1(kTwoTo52));
        const Vec one = Ops::Set1(1.0);
        const Vec s = Ops::Div(Ops::Sub(y, one), Ops::Add(y, one));
        const Vec z = Ops::Mul(s, s);
        const Vec p = Ops::MulAdd(z, Ops::MulAdd(z, Ops::Set1(scale * (2.0 / 5.0)), Ops::Set1(scale * (2.0 / 3.0))),
                                  Ops::Set1(scale * 2.0));
        return Ops::MulAdd(kd, Ops::Set1(scale * kLn2), Ops::Mul(s, p));
    }

    // SmoothEscapeValue's last two steps, in its order.
    static Vec SmoothValue(Vec l, Vec count) {
        return Ops::Add(Ops::Sub(Ops::Set1(kSmoothingOffset), Ops::Mul(l, Ops::Set1(kSmoothingFactor))), count);
    }

    // re*re + im*im where that lies in [4, infinity), whose FastLn halved is the lanes' estimate of
    // ln m. Lanes outside get a harmless 4, so that no lane computes with odd values; inRange marks
    // the others.
    static Vec SquaredModulus(Vec re, Vec im, Vec& inRange) {
        const Vec r2 = Ops::Add(Ops::Mul(re, re), Ops::Mul(im, im));
        const Vec four = Ops::Set1(kBailout);
        // Also false for not-a-number.
        inRange = Ops::And(Ops::AtLeast(r2, four), Ops::Below(r2, Ops::Set1(kInfinity)));
        return Ops::Blend(four, r2, inRange);
    }

    // The lower end of the interval [low, low + kValueWidth] that holds the reference's smooth
    // value, from the estimate l of ln(ln m).
    static Vec LowerValue(Vec l, Vec count) { return SmoothValue(Ops::Add(l, Ops::Set1(kLnBracket)), count); }

    // The channel deltas d of the band's blend, as doubles.
    struct Deltas {
        Vec d[3];
    };

    // a + trunc(d*f) of every channel, as one word: each channel stays within 0 to 255, so adding
    // the signed steps to the start word changes no neighbouring byte.
    static __m128i Blend(__m128i start, const Deltas& deltas, Vec f) {
        const __m128i blue = Ops::TruncToInt32(Ops::Mul(deltas.d[0], f));
        const __m128i green = Ops::TruncToInt32(Ops::Mul(deltas.d[1], f));
        const __m128i red = Ops::TruncToInt32(Ops::Mul(deltas.d[2], f));
        return _mm_add_epi32(_mm_add_epi32(start, blue),
                             _mm_add_epi32(_mm_slli_epi32(green, 8), _mm_slli_epi32(red, 16)));
    }

    // PaletteColour's first steps at the lower end of each lane's interval: the band and f from
    // that band's start.
    struct Band {
        __m128i index;  // the band's palette index
        Vec fLow;
    };

    static Band Bands(Vec low) {
        const Vec lowest = Ops::Set1(kLowestColouredValue), highest = Ops::Set1(kHighestColouredValue);
        const Vec width = Ops::Set1(static_cast<double>(kPaletteBandWidth));
        const Vec factor = Ops::Set1(kPaletteBlendFactor);
        const Vec v = Ops::Min(Ops::Max(low, lowest), highest);
        const Vec n = Ops::Max(Ops::Floor(v), Ops::Set1(0.0));
        // n*0.05 rounds to at least n/20 (0.05 rounds up, n/20 whole or at least 0.05 below the
        // next whole number), so its floor is n/20 in whole-number division. The whole cycles,
        // n/220 in whole-number division, come from n alone, beside the band: (n + 0.5)/220 stays
        // at least 0.0022 from a whole number, and n*c + c/2 with c = 1/220 rounded, however it is
        // rounded, within 1e-8 of it for n < 2^32.
        const Vec band = Ops::Floor(Ops::Mul(n, factor));
        const Vec cycles = Ops::Floor(Ops::MulAdd(n, Ops::Set1(kOneCycle), Ops::Set1(0.5 * kOneCycle)));
        const __m128i index =
            Ops::TruncToInt32(Ops::NegMulAdd(cycles, Ops::Set1(static_cast<double>(kPaletteCycleLength)), band));
        // v - 20*band is exact.
        return {index, Ops::Mul(Ops::NegMulAdd(band, width, v), factor)};
    }

    struct Colours {
        __m128i words;  // display order
        unsigned same;  // lanes whose whole interval lies in one band and has that word
    };

    // The signed steps trunc(d*f) of the three channels as one whole double, their sum at byte
    // weights: exact, below 2^24 in magnitude, and the amount to add to the start word.
    static Vec Steps(const Deltas& deltas, Vec f) {
        const Vec blue = Ops::Trunc(Ops::Mul(deltas.d[0], f));
        const Vec green = Ops::Trunc(Ops::Mul(deltas.d[1], f));
        const Vec red = Ops::Trunc(Ops::Mul(deltas.d[2], f));
        return Ops::MulAdd(red, Ops::Set1(65536.0), Ops::MulAdd(green, Ops::Set1(256.0), blue));
    }

    // The blends at both ends of the interval, f from fLow to fLow + kBlendWidth, within the band
    // of the palette entry with this start word and these packed steps. Where the instruction set truncates in place, both ends stay
    // doubles until one comparison, and only the lower end's steps are converted.
    static Colours Blends(__m128i start, __m128i packed, Vec fLow) {
        const Deltas deltas{{Ops::FromInt32(_mm_srai_epi32(_mm_slli_epi32(packed, 23), 23)),
                             Ops::FromInt32(_mm_srai_epi32(_mm_slli_epi32(packed, 14), 23)),
                             Ops::FromInt32(_mm_srai_epi32(packed, 18))}};
        const Vec fHigh = Ops::Add(fLow, Ops::Set1(kBlendWidth));
        // Below 1 at the upper end: the whole interval lies in the band (item 4 above).
        const Vec sameBand = Ops::Below(fHigh, Ops::Set1(1.0));
        if constexpr (Ops::kTruncatesInPlace) {
            const Vec steps = Steps(deltas, fLow);
            return {_mm_add_epi32(start, Ops::TruncToInt32(steps)),
                    Ops::MaskBits(Ops::And(sameBand, Ops::Equal(steps, Steps(deltas, fHigh))))};
        } else {
            const __m128i words = Blend(start, deltas, fLow);
            const __m128i wordsHigh = Blend(start, deltas, fHigh);
            return {words, Int32Bits(_mm_cmpeq_epi32(words, wordsHigh)) & Ops::MaskBits(sameBand)};
        }
    }

    // Pixels are coloured a block at a time and phase by phase: each phase is a short loop whose
    // iterations are independent, so the processor overlaps the long dependency chains (two
    // divisions, two logarithms, the palette) of neighbouring vectors; one loop doing it all runs
    // a third slower (so does joining phases 4 and 5 alone). Vectors of inside points alone skip
    // the work. Blocks of 128 pixels ran a few per cent faster than of 256 or 512.
    static constexpr std::uint32_t kBlock = 128;
    static constexpr std::uint32_t kMaxVectors = kBlock / kL;

    struct Block {
        double logs[kBlock];  // the squared modulus, then ln m, then ln(ln m)
        double count[kBlock];
        double low[kBlock];   // f at the lower end of each interval
        __m128i inside[kMaxVectors];  // all ones in the lanes of inside points
        __m128i start[kMaxVectors];  // the palette entry of the band of each lower end: its word
        __m128i steps[kMaxVectors];  // and its packed steps
        unsigned open[kMaxVectors];  // the lanes to colour: escaped points
        unsigned fast[kMaxVectors];  // the open lanes within the lanes' range
        std::uint32_t vectors;
    };

    // Phases 1 to 3 for the results r[0 .. vectors * kL): the squared modulus, ln m, then
    // ln(ln m). The loads and the two logarithms in separate loops let more of the logarithms'
    // long chains overlap.
    static void LogPhases(const EscapeResult* r, __m128i detail, Block& block) {
        // In a local: the vector stores may alias the block's count, which would be read again
        // on every pass.
        const std::uint32_t vectors = block.vectors;
        for (std::uint32_t v = 0; v < vectors; ++v) {
            const std::uint32_t at = v * kL;
            Vec re, im, inRange;
            __m128i counts;
            Ops::LoadResults(r + at, re, im, counts);
            block.inside[v] = _mm_cmpeq_epi32(counts, detail);
            block.open[v] = ~Int32Bits(block.inside[v]) & kAll;
            if (block.open[v] == 0) continue;
            Ops::Store(block.logs + at, SquaredModulus(re, im, inRange));
            // count < 2^32: its double is (count - 2^31 as a signed number) + 2^31, exactly.
            Ops::Store(block.count + at, Ops::Add(Ops::FromInt32(_mm_xor_si128(counts, _mm_set1_epi32(INT32_MIN))),
                                                  Ops::Set1(kTwoTo31)));
            block.fast[v] = Ops::MaskBits(inRange) & block.open[v];
        }
        for (std::uint32_t v = 0; v < vectors; ++v) {
            if (block.open[v] == 0) continue;
            const std::uint32_t at = v * kL;
            Ops::Store(block.logs + at, FastLn(Ops::Load(block.logs + at), 0.5));
        }
        for (std::uint32_t v = 0; v < vectors; ++v) {
            if (block.open[v] == 0) continue;
            const std::uint32_t at = v * kL;
            Ops::Store(block.logs + at, FastLn(Ops::Load(block.logs + at)));
        }
    }

    // The words of r[0 .. vectors * kL).
    static void ColourBlock(WordOrder order, __m128i detail, const EscapeResult* r, Block& block,
                            std::uint32_t* words) {
        LogPhases(r, detail, block);
        const std::uint32_t vectors = block.vectors;
        // Phase 4: the lower end of the interval of the smooth value, its band and palette entry.
        unsigned slow[kMaxVectors];
        unsigned anySlow = 0;
        const bool swap = order == WordOrder::Bgr;
        for (std::uint32_t v = 0; v < vectors; ++v) {
            const std::uint32_t at = v * kL;
            slow[v] = 0;
            if (block.open[v] == 0) {
                Ops::StoreWords(words + at, _mm_setzero_si128());
                continue;
            }
            const Band band = Bands(LowerValue(Ops::Load(block.logs + at), Ops::Load(block.count + at)));
            Ops::Lookup(kPaletteLanes, band.index, block.start[v], block.steps[v]);
            Ops::Store(block.low + at, band.fLow);
        }
        // Phase 5: the blends.
        for (std::uint32_t v = 0; v < vectors; ++v) {
            const std::uint32_t at = v * kL;
            const unsigned open = block.open[v];
            if (open == 0) continue;
            const Colours colours = Blends(block.start[v], block.steps[v], Ops::Load(block.low + at));
            const __m128i coloured = _mm_andnot_si128(block.inside[v], colours.words);
            Ops::StoreWords(words + at, swap ? SwapRedBlueLanes(coloured) : coloured);
            // The settled lanes are open ones.
            slow[v] = open ^ (block.fast[v] & colours.same);
            anySlow |= slow[v];
        }
        // The rare points the lanes cannot settle.
        if (anySlow == 0) return;
        for (std::uint32_t v = 0; v < vectors; ++v) {
            if (slow[v] == 0) continue;
            for (int n = 0; n < kL; ++n) {
                if (((slow[v] >> n) & 1u) == 0) continue;
                const EscapeResult& p = r[v * kL + n];
                words[v * kL + n] = ColourForEscape(order, p.count, p.re, p.im);
            }
        }
    }

    static void Run(WordOrder order, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                    std::uint32_t* words) {
        const __m128i detailLanes = _mm_set1_epi32(static_cast<std::int32_t>(detail));
        Block block;
        std::uint32_t first = 0;
        for (; count - first >= static_cast<std::uint32_t>(kL); first += block.vectors * kL) {
            const std::uint32_t left = count - first;
            block.vectors = left >= kBlock ? kMaxVectors : left / kL;
            ColourBlock(order, detailLanes, results + first, block, words + first);
        }
        if (first == count) return;
        // The last few go through the lanes too, beside inside points that colour to nothing.
        EscapeResult tail[kL];
        std::uint32_t tailWords[kL];
        for (int n = 0; n < kL; ++n) tail[n] = first + n < count ? results[first + n] : EscapeResult{detail, 0.0, 0.0};
        block.vectors = 1;
        ColourBlock(order, detailLanes, tail, block, tailWords);
        for (std::uint32_t n = 0; first + n < count; ++n) words[first + n] = tailWords[n];
    }

    static void BoundsOfBlock(const EscapeResult* r, Block& block, double* low, double* high, std::uint32_t size) {
        // No count is inside: detail 0 with count 0 would be, so ask for a count no result can equal
        // once every lane is treated the same.
        const __m128i never = _mm_set1_epi32(-1);
        LogPhases(r, never, block);
        const std::uint32_t vectors = block.vectors;
        for (std::uint32_t v = 0; v < vectors; ++v) {
            if (block.open[v] == 0) continue;
            const std::uint32_t at = v * kL;
            Ops::Store(block.low + at, LowerValue(Ops::Load(block.logs + at), Ops::Load(block.count + at)));
        }
        for (std::uint32_t n = 0; n < size; ++n) {
            const bool inRange = ((block.open[n / kL] & block.fast[n / kL]) >> (n % kL) & 1u) != 0;
            low[n] = inRange ? block.low[n] : kNotANumber;
            high[n] = inRange ? block.low[n] + kValueWidth : kNotANumber;
        }
    }

    static void RunBounds(const EscapeResult* results, std::uint32_t count, double* low, double* high) {
        Block block;
        std::uint32_t first = 0;
        for (; count - first >= static_cast<std::uint32_t>(kL); first += block.vectors * kL) {
            const std::uint32_t left = count - first;
            block.vectors = left >= kBlock ? kMaxVectors : left / kL;
            BoundsOfBlock(results + first, block, low + first, high + first, block.vectors * kL);
        }
        if (first == count) return;
        EscapeResult tail[kL];
        double tailLow[kL] = {}, tailHigh[kL] = {};
        for (int n = 0; n < kL; ++n) tail[n] = first + n < count ? results[first + n] : results[first];
        block.vectors = 1;
        BoundsOfBlock(tail, block, tailLow, tailHigh, count - first);
        for (std::uint32_t n = 0; first + n < count; ++n) {
            low[first + n] = tailLow[n];
            high[first + n] = tailHigh[n];
        }
    }
};

}  // namespace

}  // namespace quorrals

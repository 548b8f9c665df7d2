// The reference loop one pixel at a time, with one shortcut that changes no result: an orbit whose
// state (re, im) comes back bit for bit is periodic, so it never escapes and its count is detail.
// A Julia set without periodic orbits (findCycles clear) takes the plain loop.
#include "engine/kernels/escape_kernel.h"

#include <bit>

#include "engine/kernels/escape_periodic.h"

namespace quorrals {

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The reference loop, except that z is compared bit for bit with a state saved at steps 1, 2, 4,
// 8, ... (Brent's way of finding a cycle: once the saved state lies on the cycle and the gap to
// the next save is at least the period, the orbit meets it again). On a match after p steps the
// orbit repeats with period p, so the remaining (detail - i) mod p steps give the final z.
EscapeResult IterateFindingCycles(const EscapeParams& params, double x, double y) {
    double re = x;
    double im = y;
    const double cRe = (params.usePoint ? x : 0.0) + params.constantReal;
    const double cIm = (params.usePoint ? y : 0.0) + params.constantImag;
    double sq = im * im;
    if (!(re * re + sq <= kBailout)) return {0, re, im};
    std::uint64_t savedRe = Bits(re);
    std::uint64_t savedIm = Bits(im);
    std::uint32_t savedAt = 0;
    std::uint64_t nextSave = 1;
    std::uint32_t i = 0;
    while (i < params.detail) {
        double newRe = (re * re - sq) + cRe;
        double newIm = (im * re) * 2.0 + cIm;
        re = newRe;
        im = newIm;
        ++i;
        sq = im * im;
        if (!(re * re + sq <= kBailout)) break;
        if (Bits(re) == savedRe && Bits(im) == savedIm) {
            StepPeriodic(re, im, cRe, cIm, (params.detail - i) % (i - savedAt));
            return {params.detail, re, im};
        }
        if (i == nextSave) {
            savedRe = Bits(re);
            savedIm = Bits(im);
            savedAt = i;
            nextSave *= 2;
        }
    }
    return {i, re, im};
}

}  // namespace

void EscapeRunScalar(const EscapeParams& params, const ImageMapping& mapping, double y,
                     std::uint32_t first, std::uint32_t count, EscapeResult* out) {
    if (!params.usePoint && !params.findCycles) {
        for (std::uint32_t i = 0; i < count; ++i) out[i] = IterateEscape(params, mapping.X(first + i), y);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) out[i] = IterateFindingCycles(params, mapping.X(first + i), y);
}

}  // namespace quorrals

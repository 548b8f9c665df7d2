// Skipping iterations: over a stretch of l steps of the reference, a pixel's difference follows
// delta_{t+l} = A delta_t + B delta_c as long as |delta_t| stays within the stretch's radius, where
// the dropped square terms stay below kBlaEpsilon times the linear ones at every step. Stretches
// of 2, 4, 8, ... steps starting at multiples of their length are merged from the halves below
// them, one level each.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/deep/float_exp.h"
#include "engine/deep/reference_orbit.h"

namespace quorrals {

// The dropped terms stay below 2^-53 of the linear ones at every step: a skip is then as exact
// as the plain double steps it replaces, whose rounding is of that size. At 2^-42, views that
// nobody picked (a pixel beside a minibrot, 1e-82 deep, that escapes near its 16000th step)
// found counts that brute force does not move to even when its point moves by 2^-20 of a pixel.
// The shorter skips cost steps on the slowest views: quorrals-deep-bench measures them.
inline constexpr double kBlaEpsilon = 0x1p-53;

struct BlaStep {
    FloatExpComplex a;
    FloatExpComplex b;
    FloatExp radius;  // valid while |delta| < radius
};

// The same step in doubles for the differences that doubles hold: 40 bytes rather than 80, so
// that more of the table stays in the cache, and no conversion at each skip.
struct BlaDoubleStep {
    Complex<double> a;
    Complex<double> b;
    double radiusSquared;  // the radius squared as a double (0 when it underflows)
};

BlaDoubleStep BlaDoubleStepOf(const BlaStep& s);

struct BlaTable {
    // levels[k - 1][j] covers the 2^k steps from reference index j * 2^k; doubles[k - 1][j] is
    // the same in doubles. They point into the table's own memory below, or into memory its
    // plan's owner keeps (shared by the processes of one machine).
    std::vector<const BlaStep*> levels;
    std::vector<const BlaDoubleStep*> doubles;
    std::vector<std::uint64_t> sizes;
    std::vector<std::unique_ptr<BlaStep[]>> ownLevels;
    std::vector<std::unique_ptr<BlaDoubleStep[]>> ownDoubles;
};

// The table for this orbit. withC: the Mandelbrot form (B = 1 for one step); without it the Julia
// form (B = 0). deltaCMax bounds |delta_c| over the picture. False when memory runs out.
bool BuildBlaTable(const ReferenceOrbit& orbit, bool withC, FloatExp deltaCMax, BlaTable& table);

// The skip every pixel of a picture takes first: the longest chain of the table's stretches (and
// single steps where none starts) from index `start` that holds for any start difference up to
// deltaMax (and |delta_c| up to deltaCMax, as the table was built for), within maxSpan steps.
// The chain's A and B are one step's; span 0 when not even the first step holds for all pixels.
BlaStep CommonStartSkip(const ReferenceOrbit& orbit, const BlaTable& table, bool withC, std::uint64_t start,
                        FloatExp deltaMax, FloatExp deltaCMax, std::uint32_t maxSpan, std::uint32_t& span);

}  // namespace quorrals

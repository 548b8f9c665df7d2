// The state of one pixel's walk along the reference orbits, and the scalar steps that move it,
// shared by the scalar loop and the vector kernel. The kernel runs the plain double steps of many
// pixels side by side and hands a pixel back to these functions for everything else: skips,
// rebasing, differences with an exponent of their own and the end of the walk.
#pragma once

#include <cstdint>

#include "engine/deep/float_exp.h"

namespace quorrals {

struct DeepPlan;

struct DeepPixelCounts {
    std::uint64_t stepped = 0;  // iterations computed one by one
    std::uint64_t skipped = 0;  // iterations passed over by a skip
    std::uint64_t rebased = 0;
};

struct DeepWalk {
    std::uint64_t t;  // index on the orbit followed
    std::uint32_t i;  // iterations done
    bool onRebase;    // following the rebase orbit (Julia form) rather than the primary one
    bool extended;    // the difference is dX rather than d
    FloatExpComplex dX;
    Complex<double> d;
    FloatExpComplex dcX;
    Complex<double> dc;
    double zr;  // z after the last step (the start value before the first)
    double zi;
    DeepPixelCounts counts;
};

// The orbits as the vector loop reads them: the primary orbit's entries from index 0, the rebase
// orbit's (Julia form) from rebaseBase, each as its real and imaginary part side by side.
struct DeepLaneOrbits {
    const double* z;  // re, im of each entry, 16-byte aligned
    std::uint64_t primaryLength;
    // Where a rebased pixel goes on: index 0 of the primary orbit in the Mandelbrot form, the
    // rebase orbit's first entry in the Julia form.
    std::uint64_t rebaseBase;
    std::uint64_t rebaseLength;
    std::uint32_t detail;
    double smallSquared;  // DeepSmallSquared: |delta|^2 below it goes back to the scalar steps
};

// The bound below which a difference is left to the scalar steps: a skip may be in reach, or the
// difference may need an exponent of its own again.
double DeepSmallSquared(const DeepPlan& plan);

// The walk of pixel (k, j) at its start value; true when it is done already.
bool StartDeepWalk(const DeepPlan& plan, std::uint32_t k, std::uint32_t j, DeepWalk& walk);

// Moves the walk on; true when it is done. With stopAtPlainStep it stops (false) at the first
// step that is a plain double step with no skip in reach.
bool ContinueDeepWalk(const DeepPlan& plan, DeepWalk& walk, bool stopAtPlainStep);

// After a plain step made outside (t, i and the difference advanced): the escape test, rebasing
// and the change of representation of that step, then ContinueDeepWalk(plan, walk, true).
bool FinishPlainStep(const DeepPlan& plan, DeepWalk& walk);

}  // namespace quorrals

// Steps of an orbit already known to be periodic, shared by the scalar and the vector kernels.
// In an anonymous namespace, as the vector kernels require: every kernel source compiles its own
// copy with its own instruction set.
#pragma once

#include <cstdint>

namespace quorrals {

namespace {

// The reference loop's steps in its order, without the bailout test: a periodic orbit never
// escapes.
inline void StepPeriodic(double& re, double& im, double cRe, double cIm, std::uint64_t steps) {
    for (std::uint64_t i = 0; i < steps; ++i) {
        const double sq = im * im;
        const double newRe = (re * re - sq) + cRe;
        const double newIm = (im * re) * 2.0 + cIm;
        re = newRe;
        im = newIm;
    }
}

}  // namespace

}  // namespace quorrals

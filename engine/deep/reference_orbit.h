// The orbit of one point iterated in fixed point at the view's precision: the reference that every
// pixel of a deep view follows by its difference from it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/deep/fixed_real.h"
#include "engine/deep/float_exp.h"

namespace quorrals {

// Z_t rounded to double, its real and imaginary parts side by side in memory the orbit's owner
// keeps (the vector kernel reads them so), and the few entries that come closer to 0 than doubles
// reach with an exponent of their own. Every other entry's exponent is its double's.
struct ReferenceOrbit {
    const double* z = nullptr;
    std::uint64_t length = 0;
    // (t, Z_t) where a part of Z_t lies below the normal doubles, by t.
    std::vector<std::pair<std::uint64_t, FloatExpComplex>> tiny;

    double Re(std::uint64_t t) const { return z[2 * t]; }
    double Im(std::uint64_t t) const { return z[2 * t + 1]; }
    // Z_t with an exponent of its own.
    FloatExpComplex Exact(std::uint64_t t) const;
};

// Z_0 = start, Z_{t+1} = Z_t^2 + c, until a Z lies outside the bailout (it is kept as the last
// entry) or the orbit has maxLength entries, into `out` (2 maxLength doubles). False when memory
// for the tiny entries cannot be had.
bool ComputeReferenceOrbit(const FixedComplex& start, const FixedComplex& c, std::uint64_t maxLength, double* out,
                           ReferenceOrbit& orbit);

}  // namespace quorrals

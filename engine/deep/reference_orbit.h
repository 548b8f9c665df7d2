// The orbit of one point iterated in fixed point at the view's precision: the reference that every
// pixel of a deep view follows by its difference from it.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/deep/fixed_real.h"
#include "engine/deep/float_exp.h"

struct ReferenceOrbit {
    // Z_t rounded to double, and the same with an exponent of its own for the steps where Z comes
    // closer to 0 than doubles reach.
    std::unique_ptr<double[]> re;
    std::unique_ptr<double[]> im;
    std::unique_ptr<FloatExp[]> reX;
    std::unique_ptr<FloatExp[]> imX;
    std::uint64_t length = 0;
};

// Z_0 = start, Z_{t+1} = Z_t^2 + c, until a Z lies outside the bailout (it is kept as the last
// entry) or the orbit has maxLength entries. False when the memory for it cannot be had.
bool ComputeReferenceOrbit(const FixedComplex& start, const FixedComplex& c, std::uint64_t maxLength,
                           ReferenceOrbit& orbit);

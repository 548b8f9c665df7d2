/*
 * Iterates one point in fixed point and stores each Z in two roundings; the next Z comes from the
 * unrounded one, so these roundings do not build up.
 */
#include "engine/deep/reference_orbit.h"

#include <new>

#include "engine/escape.h"

bool ComputeReferenceOrbit(const FixedComplex& start, const FixedComplex& c, std::uint64_t maxLength,
                           ReferenceOrbit& orbit) {
    orbit.length = 0;
    orbit.re.reset(new (std::nothrow) double[maxLength]);
    orbit.im.reset(new (std::nothrow) double[maxLength]);
    orbit.reX.reset(new (std::nothrow) FloatExp[maxLength]);
    orbit.imX.reset(new (std::nothrow) FloatExp[maxLength]);
    if (!orbit.re || !orbit.im || !orbit.reX || !orbit.imX) return false;

    FixedComplex z = start;
    for (std::uint64_t t = 0; t < maxLength; ++t) {
        const FloatExp reX = FixedToFloatExp(z.re);
        const FloatExp imX = FixedToFloatExp(z.im);
        const double r = FxToDouble(reX);
        const double i = FxToDouble(imX);
        orbit.re[t] = r;
        orbit.im[t] = i;
        orbit.reX[t] = reX;
        orbit.imX[t] = imX;
        orbit.length = t + 1;
        // Tested after storing, so the escaped Z counts: start 0 and c = 3 give entries 0 and 3,
        // length 2. Not a number also ends the orbit.
        if (!(r * r + i * i <= kBailout)) break;
        FixedSquarePlus(z, c);
    }
    return true;
}

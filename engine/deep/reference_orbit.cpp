/*
 * Iterates z^2 + c in fixed point, storing each step as two doubles and listing apart the steps
 * whose doubles lose the exponent. The reader takes the doubles when both are normal and otherwise
 * searches that list. A step missing from it is one the doubles already hold.
 */
#include "engine/deep/reference_orbit.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/escape.h"

namespace quorrals {

namespace {

// Whether the double of this part holds all of it: it is normal, or the part is 0.
bool DoubleHolds(double v, FloatExp exact) { return std::isnormal(v) || (v == 0.0 && exact.m == 0.0); }

}  // namespace

FloatExpComplex ReferenceOrbit::Exact(std::uint64_t t) const {
    const double r = Re(t);
    const double i = Im(t);
    const FloatExpComplex plain{FxFromDouble(r), FxFromDouble(i)};
    if ((std::isnormal(r) && std::isnormal(i)) || tiny.empty()) return plain;
    const auto at = std::lower_bound(tiny.begin(), tiny.end(), t,
                                     [](const std::pair<std::uint64_t, FloatExpComplex>& e, std::uint64_t u) { return e.first < u; });
    // A part that is exactly 0 causes no entry by itself: with Z_0 = 0 the search finds nothing
    // for t = 0 and plain is exact.
    return at != tiny.end() && at->first == t ? at->second : plain;
}

bool ComputeReferenceOrbit(const FixedComplex& start, const FixedComplex& c, std::uint64_t maxLength, double* out,
                           ReferenceOrbit& orbit) {
    orbit.z = out;
    orbit.length = 0;
    orbit.tiny.clear();
    FixedComplex z = start;
    try {
        for (std::uint64_t t = 0; t < maxLength; ++t) {
            const FloatExp reX = FixedToFloatExp(z.re);
            const FloatExp imX = FixedToFloatExp(z.im);
            const double r = FxToDouble(reX);
            const double i = FxToDouble(imX);
            out[2 * t] = r;
            out[2 * t + 1] = i;
            // t only grows, so appending keeps the list sorted for the binary search in Exact.
            if (!DoubleHolds(r, reX) || !DoubleHolds(i, imX)) orbit.tiny.push_back({t, {reX, imX}});
            orbit.length = t + 1;
            if (!(r * r + i * i <= kBailout)) break;
            FixedSquarePlus(z, c);
        }
    } catch (const std::bad_alloc&) {
        // length still counts only the entries before the failed one, though its doubles are
        // already in out.
        return false;
    }
    return true;
}

}  // namespace quorrals

// The deep mode's row kernels: the scalar loop and the vector one behind one function type, so
// that they stand in for each other bit for bit, the bounds both must share, and the choice of one.
#pragma once

#include <cstdint>

#include "engine/deep/bla_table.h"
#include "engine/deep/deep_walk.h"
#include "engine/escape.h"

namespace quorrals {

// |delta|^2 below 4 eps^2 |Z|^2 (eps the skip tables' tolerance) may allow a skip.
inline constexpr double kDeepOneStepFactor = 4.0 * kBlaEpsilon * kBlaEpsilon;
// A difference below 2^-450 takes an exponent of its own again where the view's offsets need it.
inline constexpr double kDeepToExtendedSquared = 0x1p-900;

// Pixels k = first .. first + count - 1 of row j: out[n] is IterateDeepPixel(plan, first + n, j),
// the count and both doubles of z; the work is added to counts.
using DeepRowFunction = void (*)(const DeepPlan& plan, const DeepLaneOrbits& lanes, std::uint32_t j,
                                 std::uint32_t first, std::uint32_t count, EscapeResult* out,
                                 DeepPixelCounts& counts);

void DeepRowScalar(const DeepPlan& plan, const DeepLaneOrbits& lanes, std::uint32_t j, std::uint32_t first,
                   std::uint32_t count, EscapeResult* out, DeepPixelCounts& counts);

#if defined(__x86_64__) || defined(_M_X64)
#define QUORRALS_DEEP_AVX2 1
// Plain steps of twelve pixels at a time on four-wide vectors; only where CpuSupportsAvx2() holds.
void DeepRowAvx2(const DeepPlan& plan, const DeepLaneOrbits& lanes, std::uint32_t j, std::uint32_t first,
                 std::uint32_t count, EscapeResult* out, DeepPixelCounts& counts);
#endif

// The orbits of the plan as the vector kernel reads them.
DeepLaneOrbits DeepLaneOrbitsOf(const DeepPlan& plan);

// "scalar" or "avx2": the fastest this processor runs, or the scalar one where the escape kernel
// in use (QUORRALS_KERNEL, --kernel) is not avx2.
struct DeepRowKernel {
    const char* name;
    DeepRowFunction run;
};
DeepRowKernel ActiveDeepRowKernel();

}  // namespace quorrals

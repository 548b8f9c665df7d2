// The escape loop over a run of pixels of one picture row, behind one function type, so that the
// scalar reference loop and the vector versions can stand in for each other and be compared pixel
// by pixel, bit for bit.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/mapping.h"

namespace quorrals {

// Pixels k = first .. first + count - 1 of the row at height y: out[i] becomes
// IterateEscape(params, mapping.X(first + i), y), the count and both doubles of z bit for bit.
// Allocates nothing; any count with first + count <= 2^32 is accepted.
using EscapeRunFunction = void (*)(const EscapeParams& params, const ImageMapping& mapping, double y,
                                   std::uint32_t first, std::uint32_t count, EscapeResult* out);

// One pixel at a time: the reference loop, with periodic orbits cut short (same results).
void EscapeRunScalar(const EscapeParams& params, const ImageMapping& mapping, double y,
                     std::uint32_t first, std::uint32_t count, EscapeResult* out);

#if defined(__x86_64__) || defined(_M_X64)
#define QUORRALS_X86_KERNELS 1
// Two-wide vectors: every x86-64 processor has them.
void EscapeRunSse2(const EscapeParams& params, const ImageMapping& mapping, double y,
                   std::uint32_t first, std::uint32_t count, EscapeResult* out);
// Four-wide vectors; only where CpuSupportsAvx2() holds.
void EscapeRunAvx2(const EscapeParams& params, const ImageMapping& mapping, double y,
                   std::uint32_t first, std::uint32_t count, EscapeResult* out);
#endif

}  // namespace quorrals

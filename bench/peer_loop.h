// For comparison only: an escape loop of the kind speed comparisons of this iteration usually run,
// with none of the engine's exactness. Its counts are close to the engine's but not bit for bit
// the same, and it gives no final z.
#pragma once

#include <cstdint>

#include "engine/settings.h"

namespace quorrals {

// The iteration counts of pixels k = 0 .. width - 1 of the row at height y, in counts[k]: the
// engine's map z -> z^2 + c from z = c (or a constant c) and its bailout, computed four lanes at a
// time in two vectors with fused multiply-adds, all lanes going on until every one has escaped or
// detail is reached. Needs AVX2 and FMA (CpuSupportsAvx2()).
void PeerLoopRow(const ExplorerSettings& settings, double y, std::uint32_t* counts);

}  // namespace quorrals

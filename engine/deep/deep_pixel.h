// One pixel of a deep view: its difference from the reference orbit, iterated in double while it
// fits and with an exponent of its own below that, rebased onto the start of an orbit when the
// pixel's z comes closer to 0 than its difference or the reference ends, with stretches skipped
// where the table of skips allows.
#pragma once

#include <cstdint>

#include "engine/deep/deep_plan.h"
#include "engine/deep/deep_walk.h"
#include "engine/escape.h"

namespace quorrals {

// The count and final z of pixel (k, j), as IterateEscape gives them for a point: count 0 for a
// start point outside the bailout, detail for an inside point. counts, when given, adds up the work.
EscapeResult IterateDeepPixel(const DeepPlan& plan, std::uint32_t k, std::uint32_t j,
                              DeepPixelCounts* counts = nullptr);

}  // namespace quorrals

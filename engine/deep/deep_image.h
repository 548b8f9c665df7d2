// The rows of a deep picture, coloured as the double engine colours its pixels.
#pragma once

#include <cstdint>

#include "engine/deep/deep_plan.h"
#include "engine/image/image.h"

namespace quorrals {

// Pixels first .. first + count - 1 of row `row` of the picture of the plan's view, into words;
// inside points are 0. Allocates nothing.
void ComputeDeepImageRun(const DeepPlan& plan, std::uint32_t row, std::uint32_t first, std::uint32_t count,
                         std::uint32_t* words);

// Rows [rowBegin, rowEnd) of the picture of the plan's view; inside points are 0.
void ComputeDeepImageRows(const DeepPlan& plan, const ImageBuffer& buffer, std::uint32_t rowBegin,
                          std::uint32_t rowEnd);

}  // namespace quorrals

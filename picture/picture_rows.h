// The rows of a picture one at a time, for writers that never hold the whole picture: the
// explorer's picture of the view, or with samples N the average of N x N sub-pixels per pixel.
#pragma once

#include <cstdint>

#include "engine/deep/deep_plan.h"
#include "engine/image/image.h"
#include "engine/picture_description.h"

namespace quorrals {

class PictureRows {
public:
    // The picture at its own size; deep: the plan of a view beyond double precision (made for the
    // picture of the samples), or nullptr for the double engine.
    PictureRows(const PictureDescription& picture, std::uint32_t samples, const DeepPlan* deep);

    // The words of pixels first .. first + count - 1 of row `row` (row 0 the bottom). With one
    // sample they are exactly what ComputeImage puts in a whole picture. Allocates nothing; safe
    // to call from several threads at once.
    void Compute(std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) const;

private:
    void ComputeRun(std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) const;

    std::uint32_t samples;
    const DeepPlan* deep;
    // The picture of the samples: samples times as wide and as high.
    ImageJob job;
};

}  // namespace quorrals

// The rows of a picture one at a time, for writers that never hold the whole picture: the
// explorer's picture of the view, or with samples N the average of N x N sub-pixels per pixel.
#pragma once

#include <cstdint>

#include "engine/mapping.h"
#include "engine/settings.h"

class PictureRows {
public:
    PictureRows(const ExplorerSettings& settings, std::uint32_t width, std::uint32_t height, std::uint32_t samples);

    // The width words of row `row` (row 0 the bottom). With one sample they are exactly what
    // ComputeImage puts in a whole picture. Allocates nothing; safe to call from several threads
    // at once.
    void Compute(std::uint32_t row, std::uint32_t* words) const;

private:
    ExplorerSettings settings;
    std::uint32_t width;
    std::uint32_t samples;
    // The picture of the samples: samples times as wide and as high.
    ImageMapping mapping;
};

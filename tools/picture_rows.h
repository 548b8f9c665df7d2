// The rows of the explorer's picture one at a time, for writers that never hold the whole picture.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/mapping.h"
#include "engine/settings.h"

class PictureRows {
public:
    explicit PictureRows(const ExplorerSettings& settings);

    // The settings.width words of row `row` (row 0 the bottom), exactly as ComputeImage puts them
    // in a whole picture. Allocates nothing; safe to call from several threads at once.
    void Compute(std::uint32_t row, std::uint32_t* words) const;

private:
    ExplorerSettings settings;
    EscapeParams params;
    ImageMapping mapping;
};

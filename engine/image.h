// Computation of a whole picture into a caller-owned buffer.
#pragma once

#include <cstdint>

#include "engine/mapping.h"
#include "engine/settings.h"

// width x height colour words, rows one after another, row 0 the bottom row of the view.
struct ImageBuffer {
    std::uint32_t* words;
    std::uint32_t width;
    std::uint32_t height;
};

// Every pixel of the picture for these settings, in the engine's byte order; inside points are 0.
void ComputeImage(const ExplorerSettings& settings, const ImageBuffer& buffer);

// Pixels first .. first + count - 1 of row `row` of the picture the mapping describes, into words:
// what ComputeImage stores there. Allocates nothing.
void ComputeImageRun(const ExplorerSettings& settings, const ImageMapping& mapping, std::uint32_t row,
                     std::uint32_t first, std::uint32_t count, std::uint32_t* words);

// Rows [rowBegin, rowEnd) only, so that callers may split a picture over threads.
void ComputeImageRows(const ExplorerSettings& settings, const ImageBuffer& buffer,
                      std::uint32_t rowBegin, std::uint32_t rowEnd);

// Which escape kernel computes the pictures: "scalar", "sse2" or "avx2".
const char* ActiveKernelName();

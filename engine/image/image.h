// Computation of a whole picture into a caller-owned buffer.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/mapping.h"
#include "engine/settings.h"

// width x height colour words, rows one after another, row 0 the bottom row of the view.
struct ImageBuffer {
    std::uint32_t* words;
    std::uint32_t width;
    std::uint32_t height;
};

// What every row of one picture shares, worked out once a picture: its mapping and its escape
// parameters (PictureEscapeParams follows one orbit).
struct ImageJob {
    ExplorerSettings settings;
    ImageMapping mapping;
    EscapeParams params;

    ImageJob(const ExplorerSettings& pictureSettings, std::uint32_t width, std::uint32_t height)
        : settings(pictureSettings),
          mapping(pictureSettings.bounds, width, height),
          params(PictureEscapeParams(pictureSettings)) {}
};

// Every pixel of the picture for these settings, in the engine's byte order; inside points are 0.
void ComputeImage(const ExplorerSettings& settings, const ImageBuffer& buffer);

// Pixels first .. first + count - 1 of row `row` of the job's picture, into words: what
// ComputeImage stores there. Allocates nothing.
void ComputeImageRun(const ImageJob& job, std::uint32_t row, std::uint32_t first, std::uint32_t count,
                     std::uint32_t* words);

// Rows [rowBegin, rowEnd) only, so that callers may split a picture over threads; the buffer is
// the job's picture.
void ComputeImageRows(const ImageJob& job, const ImageBuffer& buffer, std::uint32_t rowBegin, std::uint32_t rowEnd);

// The same for one call alone: a job of its own.
void ComputeImageRows(const ExplorerSettings& settings, const ImageBuffer& buffer,
                      std::uint32_t rowBegin, std::uint32_t rowEnd);

// Which escape kernel computes the pictures: "scalar", "sse2" or "avx2".
const char* ActiveKernelName();

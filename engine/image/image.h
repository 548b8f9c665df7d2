// Computation of a whole picture into a caller-owned buffer.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/mapping.h"
#include "engine/picture_description.h"

namespace quorrals {

// width x height colour words, rows one after another, row 0 the bottom row of the view.
struct ImageBuffer {
    std::uint32_t* words;
    std::uint32_t width;
    std::uint32_t height;
};

// What every row of one picture shares, worked out once a picture: its mapping, its escape
// parameters (PictureEscapeParams follows one orbit) and the order of its words' bytes.
struct ImageJob {
    ImageMapping mapping;
    EscapeParams params;
    WordOrder order;
    std::uint32_t width;
    std::uint32_t height;

    explicit ImageJob(const PictureDescription& picture)
        : mapping(picture.bounds, picture.width, picture.height),
          params(PictureEscapeParams(picture.escape)),
          order(picture.order),
          width(picture.width),
          height(picture.height) {}
};

// Every pixel of the picture, width x height words in its byte order; inside points are 0.
void ComputeImage(const PictureDescription& picture, std::uint32_t* words);

// Pixels first .. first + count - 1 of row `row` of the job's picture, into words: what
// ComputeImage stores there. Allocates nothing.
void ComputeImageRun(const ImageJob& job, std::uint32_t row, std::uint32_t first, std::uint32_t count,
                     std::uint32_t* words);

// Rows [rowBegin, rowEnd) only, so that callers may split a picture over threads; words holds the
// job's whole picture.
void ComputeImageRows(const ImageJob& job, std::uint32_t* words, std::uint32_t rowBegin, std::uint32_t rowEnd);

// Which escape kernel computes the pictures: "scalar", "sse2" or "avx2".
const char* ActiveKernelName();

}  // namespace quorrals

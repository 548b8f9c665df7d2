// Writing a picture file while its rows are being computed: the rows come from a producer, strip by
// strip on a pool of threads, and go to a sink in file order, so that only a few strips are ever
// held in memory whatever the picture's size.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "tools/byte_sink.h"
#include "tools/picture_file.h"
#include "engine/row_pool.h"

// Fills `words` with the `width` colour words 0x00RRGGBB of row `row` (row 0 is the bottom of the
// picture). Called from several threads at once for different rows.
using RowProducer = std::function<void(std::uint32_t row, std::uint32_t* words)>;

struct PictureShape {
    PictureFormat format = PictureFormat::Bmp;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

enum class StreamResult { Written, SinkFailed, OutOfMemory, EncoderFailed };

// Rows in one strip, and the number of strips: fixed by the shape alone, so that the file is the
// same whatever the number of threads.
std::uint32_t StripRows(const PictureShape& shape);
std::uint32_t StripCount(const PictureShape& shape);

// Writes the whole file to the sink. progress(stripsComputed) is called on the calling thread about
// every tick. On any result but Written the sink holds an incomplete file.
StreamResult StreamPicture(const PictureShape& shape, const RowProducer& rows, ByteSink& sink, RowPool& pool,
                           const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick);

// Writing a picture file while its rows are being computed: the rows come from a producer, strip by
// strip on a pool of threads, and go to a sink in file order, so that only a few strips are ever
// held in memory whatever the picture's size. The one stream of the process working alone and of
// each rank of an MPI job: they differ only in their strip sink.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/parallel/row_pool.h"
#include "picture/byte_sink.h"
#include "picture/picture_strips.h"
#include "picture/strip_sink.h"

namespace quorrals {

enum class StreamResult { Written, SinkFailed, OutOfMemory, EncoderFailed };

// Computes the strips of the sink's share and hands them to it in order. progress(ownStripsComputed)
// is called on the calling thread about every tick. On any result but Written the sink has not
// had every strip (SinkFailed: the sink refused one, and keeps the reason).
StreamResult StreamPicture(const PictureShape& shape, const RowProducer& rows, StripSink& sink, RowPool& pool,
                           const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick);

// The whole file to a byte sink. On any result but Written the sink holds an incomplete file.
StreamResult StreamPicture(const PictureShape& shape, const RowProducer& rows, ByteSink& sink, RowPool& pool,
                           const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick);

// Strips kept in memory at once for a pool of this size: each thread's, and three times as many
// waiting to be written, so that the other threads go on while one takes long over a strip (a
// slow part of the picture, or a thread the system put aside for a while).
unsigned StripSlotCount(const RowPool& pool, std::uint32_t stripCount);

}  // namespace quorrals

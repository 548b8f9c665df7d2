#include "tools/picture_stream.h"

#include <algorithm>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "engine/bitmap_header.h"
#include "tools/ordered_strips.h"
#include "tools/png_strip_encoder.h"

namespace {

// Bytes of file data a strip aims at: large enough that the threads rarely meet, small enough
// that a few strips per thread stay far below the memory of one picture.
constexpr std::size_t kStripBytes = std::size_t{256} * 1024;
constexpr std::uint32_t kMaxStripRows = 256;

unsigned SlotCountFor(const RowPool& pool, std::uint32_t stripCount) {
    const unsigned wanted = 2 * std::max(pool.ThreadCount(), 1u) + 1;
    return static_cast<unsigned>(std::clamp<std::uint32_t>(stripCount, 1, wanted));
}

// The rows of strip s: [first, first + count) in file order.
struct StripRange {
    std::uint32_t first;
    std::uint32_t count;
};

StripRange RangeOf(const PictureShape& shape, std::uint32_t strip) {
    const std::uint32_t rows = StripRows(shape);
    const std::uint32_t first = strip * rows;
    return {first, std::min(rows, shape.height - first)};
}

template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// BMP: the bottom row comes first in the file, which is the order the rows are numbered in.
StreamResult StreamBmp(const PictureShape& shape, const RowProducer& rows, ByteSink& sink, RowPool& pool,
                       const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    const auto header = BitmapHeader(shape.width, shape.height);
    if (!sink.Write(header)) return StreamResult::SinkFailed;
    const std::uint32_t stripCount = StripCount(shape);
    const unsigned slotCount = SlotCountFor(pool, stripCount);
    const std::size_t stripWords = std::size_t{shape.width} * StripRows(shape);
    std::vector<std::unique_ptr<std::uint32_t[]>> slots(slotCount);
    for (auto& slot : slots) {
        slot = TryAllocate<std::uint32_t>(stripWords);
        if (!slot) return StreamResult::OutOfMemory;
    }
    OrderedStripJob job;
    job.stripCount = stripCount;
    job.slotCount = slotCount;
    job.compute = [&](std::uint32_t strip, unsigned slot) {
        const StripRange range = RangeOf(shape, strip);
        for (std::uint32_t r = 0; r < range.count; ++r) {
            rows(range.first + r, slots[slot].get() + std::size_t{r} * shape.width);
        }
    };
    job.emit = [&](std::uint32_t strip, unsigned slot) {
        const std::size_t bytes = std::size_t{4} * shape.width * RangeOf(shape, strip).count;
        return sink.Write({reinterpret_cast<const std::uint8_t*>(slots[slot].get()), bytes});
    };
    return RunOrderedStrips(pool, job, progress, tick) ? StreamResult::Written : StreamResult::SinkFailed;
}

struct PngSlot {
    std::unique_ptr<std::uint32_t[]> words;
    std::unique_ptr<const std::uint32_t*[]> rowStarts;
    PngStripEncoder encoder;
    bool encoded = false;
};

// One IDAT chunk per strip; the first carries the zlib header, the last the stream's checksum.
bool WriteIdat(ByteSink& sink, const PngSlot& slot, bool first, bool last, std::uint32_t adler) {
    const auto zlibHeader = ZlibStreamHeader();
    const auto checksum = BigEndian(adler);
    std::span<const std::uint8_t> head = first ? std::span<const std::uint8_t>(zlibHeader) : std::span<const std::uint8_t>();
    std::span<const std::uint8_t> tail = last ? std::span<const std::uint8_t>(checksum) : std::span<const std::uint8_t>();
    const std::span<const std::uint8_t> data = slot.encoder.Deflated();
    const auto length = BigEndian(static_cast<std::uint32_t>(head.size() + data.size() + tail.size()));
    const std::uint8_t type[4] = {'I', 'D', 'A', 'T'};
    std::uint32_t crc = ContinueCrc(0, type);
    for (auto part : {head, data, tail}) crc = ContinueCrc(crc, part);
    const auto crcBytes = BigEndian(crc);
    return sink.Write(length) && sink.Write(type) && sink.Write(head) && sink.Write(data) && sink.Write(tail) &&
           sink.Write(crcBytes);
}

// PNG: rows from the top, so file row k is the picture's row height - 1 - k.
StreamResult StreamPng(const PictureShape& shape, const RowProducer& rows, ByteSink& sink, RowPool& pool,
                       const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    const std::uint32_t stripCount = StripCount(shape);
    const unsigned slotCount = SlotCountFor(pool, stripCount);
    const std::uint32_t stripRows = StripRows(shape);
    std::unique_ptr<PngSlot[]> slots(new (std::nothrow) PngSlot[slotCount]);
    if (!slots) return StreamResult::OutOfMemory;
    for (unsigned i = 0; i < slotCount; ++i) {
        PngSlot& slot = slots[i];
        slot.words = TryAllocate<std::uint32_t>(std::size_t{shape.width} * stripRows);
        slot.rowStarts = TryAllocate<const std::uint32_t*>(stripRows);
        if (!slot.words || !slot.rowStarts || !slot.encoder.Prepare(shape.width, stripRows)) {
            return StreamResult::OutOfMemory;
        }
    }
    if (!sink.Write(PngHead(shape.width, shape.height))) return StreamResult::SinkFailed;

    OrderedStripJob job;
    job.stripCount = stripCount;
    job.slotCount = slotCount;
    job.compute = [&](std::uint32_t strip, unsigned slotIndex) {
        PngSlot& slot = slots[slotIndex];
        const StripRange range = RangeOf(shape, strip);
        for (std::uint32_t r = 0; r < range.count; ++r) {
            std::uint32_t* words = slot.words.get() + std::size_t{r} * shape.width;
            rows(shape.height - 1 - (range.first + r), words);
            slot.rowStarts[r] = words;
        }
        slot.encoded = slot.encoder.Encode({slot.rowStarts.get(), range.count}, strip + 1 == stripCount);
    };
    std::uint32_t adler = 1;
    StreamResult result = StreamResult::Written;
    job.emit = [&](std::uint32_t strip, unsigned slotIndex) {
        const PngSlot& slot = slots[slotIndex];
        if (!slot.encoded) {
            result = StreamResult::EncoderFailed;
            return false;
        }
        adler = CombineAdler(adler, slot.encoder.FilteredAdler(), slot.encoder.FilteredSize());
        if (!WriteIdat(sink, slot, strip == 0, strip + 1 == stripCount, adler)) {
            result = StreamResult::SinkFailed;
            return false;
        }
        return true;
    };
    RunOrderedStrips(pool, job, progress, tick);
    if (result != StreamResult::Written) return result;
    return sink.Write(PngTail()) ? StreamResult::Written : StreamResult::SinkFailed;
}

}  // namespace

std::uint32_t StripRows(const PictureShape& shape) {
    const std::size_t rowBytes = shape.format == PictureFormat::Bmp ? std::size_t{4} * shape.width
                                                                     : std::size_t{3} * shape.width + 1;
    const std::size_t rows = std::clamp<std::size_t>(kStripBytes / std::max<std::size_t>(rowBytes, 1), 1, kMaxStripRows);
    return static_cast<std::uint32_t>(std::min<std::size_t>(rows, std::max(shape.height, 1u)));
}

std::uint32_t StripCount(const PictureShape& shape) {
    const std::uint32_t rows = StripRows(shape);
    return shape.height / rows + (shape.height % rows != 0);
}

StreamResult StreamPicture(const PictureShape& shape, const RowProducer& rows, ByteSink& sink, RowPool& pool,
                           const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    try {
        return shape.format == PictureFormat::Bmp ? StreamBmp(shape, rows, sink, pool, progress, tick)
                                                  : StreamPng(shape, rows, sink, pool, progress, tick);
    } catch (const std::bad_alloc&) {
        return StreamResult::OutOfMemory;
    }
}

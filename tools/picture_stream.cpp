#include "tools/picture_stream.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "tools/ordered_strips.h"

unsigned StripSlotCount(const RowPool& pool, std::uint32_t stripCount) {
    const unsigned wanted = 2 * std::max(pool.ThreadCount(), 1u) + 1;
    return static_cast<unsigned>(std::clamp<std::uint32_t>(stripCount, 1, wanted));
}

StreamResult StreamPicture(const PictureShape& shape, const RowProducer& rows, ByteSink& sink, RowPool& pool,
                           const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    try {
        const std::uint32_t stripCount = StripCount(shape);
        const unsigned slotCount = StripSlotCount(pool, stripCount);
        std::vector<std::unique_ptr<StripEncoder>> slots;
        for (unsigned i = 0; i < slotCount; ++i) {
            slots.push_back(std::make_unique<StripEncoder>(shape));
            if (!slots.back()->Prepare()) return StreamResult::OutOfMemory;
        }
        StripFileWriter writer(shape, sink);
        if (!writer.Begin()) return StreamResult::SinkFailed;
        std::vector<char> encoded(slotCount, 0);
        StreamResult result = StreamResult::Written;
        OrderedStripJob job;
        job.stripCount = stripCount;
        job.slotCount = slotCount;
        job.compute = [&](std::uint32_t strip, unsigned slot) { encoded[slot] = slots[slot]->Encode(rows, strip); };
        job.emit = [&](std::uint32_t, unsigned slot) {
            if (!encoded[slot]) {
                result = StreamResult::EncoderFailed;
                return false;
            }
            if (!writer.Add(slots[slot]->Data())) {
                result = StreamResult::SinkFailed;
                return false;
            }
            return true;
        };
        RunOrderedStrips(pool, job, progress, tick);
        if (result != StreamResult::Written) return result;
        return writer.End() ? StreamResult::Written : StreamResult::SinkFailed;
    } catch (const std::bad_alloc&) {
        return StreamResult::OutOfMemory;
    }
}

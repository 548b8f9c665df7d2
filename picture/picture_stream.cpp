#include "picture/picture_stream.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "engine/parallel/pool_sync.h"
#include "picture/ordered_strips.h"

namespace quorrals {

namespace {

// The workspaces of the threads: a strip borrows one while it is computed. No more strips are
// computed at once than the pool has threads, so one is always free. Each is prepared by the
// first thread to borrow it, so that the threads touch their memory for the first time at once.
class WorkspaceShelf {
public:
    // memory: count times StripWorkspace::MemoryBytes(shape) bytes.
    WorkspaceShelf(const PictureShape& shape, unsigned count, std::uint8_t* memory) {
        const std::size_t bytes = StripWorkspace::MemoryBytes(shape);
        for (unsigned i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<StripWorkspace>(shape, memory + bytes * i));
            free.push_back(owned.back().get());
        }
    }
    StripWorkspace& Take() {
        std::lock_guard<PoolMutex> lock(mutex);
        StripWorkspace* workspace = free.back();
        free.pop_back();
        return *workspace;
    }
    void Give(StripWorkspace& workspace) {
        std::lock_guard<PoolMutex> lock(mutex);
        free.push_back(&workspace);
    }

private:
    std::vector<std::unique_ptr<StripWorkspace>> owned;
    PoolMutex mutex;
    std::vector<StripWorkspace*> free;
};

}  // namespace

unsigned StripSlotCount(const RowPool& pool, std::uint32_t stripCount) {
    const unsigned wanted = 4 * std::max(pool.ThreadCount(), 1u) + 1;
    return static_cast<unsigned>(std::clamp<std::uint32_t>(stripCount, 1, wanted));
}

StreamResult StreamPicture(const PictureShape& shape, const RowProducer& rows, StripSink& sink, RowPool& pool,
                           const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    try {
        const StripShare share = sink.Share();
        const std::uint32_t ownCount = share.Count(StripCount(shape));
        if (ownCount == 0) return sink.Begin() && sink.End() ? StreamResult::Written : StreamResult::SinkFailed;
        const unsigned slotCount = StripSlotCount(pool, ownCount);
        // The strips in flight and the threads' workspaces share one block, touched only where
        // it is used: the pool's own, kept from picture to picture and given back with the pool.
        // Freeing pieces that other threads touched would make the system stop every thread for
        // each of them; even the whole block took a millisecond or two with 15 threads waiting.
        const unsigned workspaceCount = std::min(std::max(pool.ThreadCount(), 1u), slotCount);
        const std::size_t slotWords = StripEncoder::MemoryWords(shape);
        const std::size_t workspaceWords = StripWorkspace::MemoryBytes(shape) / 4;
        const std::size_t words = slotWords * slotCount + workspaceWords * workspaceCount;
        // Bytes from new hold words: they are aligned for any type, and words need no constructor.
        std::uint8_t* const block = words <= SIZE_MAX / 4 ? pool.Scratch(words * 4) : nullptr;
        if (block == nullptr) return StreamResult::OutOfMemory;
        auto* const memory = reinterpret_cast<std::uint32_t*>(block);
        std::vector<StripEncoder> slots;
        slots.reserve(slotCount);
        for (unsigned i = 0; i < slotCount; ++i) slots.emplace_back(shape).PrepareIn(memory + slotWords * i);
        WorkspaceShelf workspaces(shape, workspaceCount, block + slotWords * slotCount * 4);
        if (!sink.Begin()) return StreamResult::SinkFailed;
        std::vector<StreamResult> encoded(slotCount, StreamResult::Written);
        StreamResult result = StreamResult::Written;
        OrderedStripJob job;
        job.stripCount = ownCount;
        job.slotCount = slotCount;
        job.compute = [&](std::uint32_t k, unsigned slot) {
            StripWorkspace& workspace = workspaces.Take();
            if (!workspace.Prepare()) {
                encoded[slot] = StreamResult::OutOfMemory;
            } else if (!slots[slot].Encode(rows, share.Strip(k), workspace)) {
                encoded[slot] = StreamResult::EncoderFailed;
            } else {
                encoded[slot] = StreamResult::Written;
            }
            workspaces.Give(workspace);
        };
        job.emit = [&](std::uint32_t k, unsigned slot) {
            if (encoded[slot] != StreamResult::Written) {
                result = encoded[slot];
                return false;
            }
            if (!sink.Add(share.Strip(k), slots[slot].Data())) {
                result = StreamResult::SinkFailed;
                return false;
            }
            return true;
        };
        RunOrderedStrips(pool, job, progress, tick);
        if (result != StreamResult::Written) return result;
        return sink.End() ? StreamResult::Written : StreamResult::SinkFailed;
    } catch (const std::bad_alloc&) {
        return StreamResult::OutOfMemory;
    }
}

StreamResult StreamPicture(const PictureShape& shape, const RowProducer& rows, ByteSink& sink, RowPool& pool,
                           const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    FileStripSink file(shape, sink);
    return StreamPicture(shape, rows, file, pool, progress, tick);
}

}  // namespace quorrals

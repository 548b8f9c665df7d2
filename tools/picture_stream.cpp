/*
 * Streams a picture to a sink: the strips are encoded into a limited set of slots, and each slot's
 * data then go to the file writer. Slots and workspaces are allocated before the writer begins, so
 * running out of memory there leaves the sink untouched. The compute and emit callbacks share the
 * slots, one success flag per slot and the final result.
 */
#include "tools/picture_stream.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "tools/ordered_strips.h"

namespace {

// The workspaces of the threads: a strip borrows one while it is computed. No more strips are
// computed at once than the pool has threads, so one is always free.
class WorkspaceShelf {
public:
    bool Fill(const PictureShape& shape, unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            owned.push_back(std::make_unique<StripWorkspace>(shape));
            if (!owned.back()->Prepare()) return false;
            // The pointer stays valid when `owned` grows, because only the unique_ptr objects
            // move, not the workspaces.
            free.push_back(owned.back().get());
        }
        return true;
    }
    StripWorkspace& Take() {
        std::lock_guard<std::mutex> lock(mutex);
        StripWorkspace* workspace = free.back();
        free.pop_back();
        return *workspace;
    }
    // Every Take must be paired with a Give, or the shelf runs dry and a later Take reads the back
    // of an empty vector.
    void Give(StripWorkspace& workspace) {
        std::lock_guard<std::mutex> lock(mutex);
        free.push_back(&workspace);
    }

private:
    std::vector<std::unique_ptr<StripWorkspace>> owned;
    // Guards `free` alone; `owned` changes only in Fill, which must finish before threads borrow.
    std::mutex mutex;
    std::vector<StripWorkspace*> free;
};

}  // namespace

// Two slots per thread and one more, but never more than there are strips: 4 threads give 9 slots,
// or 3 for a picture of 3 strips. The result is at least 1.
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
            if (!slots.back()->Prepare(false)) return StreamResult::OutOfMemory;
        }
        WorkspaceShelf workspaces;
        if (!workspaces.Fill(shape, std::min(std::max(pool.ThreadCount(), 1u), slotCount))) {
            return StreamResult::OutOfMemory;
        }
        StripFileWriter writer(shape, sink);
        if (!writer.Begin()) return StreamResult::SinkFailed;
        // One char per slot rather than vector<bool>, whose packed bits would make threads that
        // finish different slots write to the same memory.
        std::vector<char> encoded(slotCount, 0);
        // Emit can only return false, so the reason for stopping is kept here.
        StreamResult result = StreamResult::Written;
        OrderedStripJob job;
        job.stripCount = stripCount;
        job.slotCount = slotCount;
        job.compute = [&](std::uint32_t strip, unsigned slot) {
            StripWorkspace& workspace = workspaces.Take();
            encoded[slot] = slots[slot]->Encode(rows, strip, workspace);
            workspaces.Give(workspace);
        };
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

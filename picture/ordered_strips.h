// Strips of a picture computed in parallel on a RowPool and handed on one at a time in order, with
// at most slotCount strips between being started and being handed on, so that the memory a picture
// needs is bounded whatever its size.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/parallel/row_pool.h"

namespace quorrals {

struct OrderedStripJob {
    std::uint32_t stripCount = 0;
    unsigned slotCount = 1;
    // Fills slot `slot` with strip `strip`. Runs on the pool's threads, several at once, each on a
    // slot of its own; it must not throw.
    std::function<void(std::uint32_t strip, unsigned slot)> compute;
    // Hands on the strip held in the slot: called for strips 0, 1, 2, ... in order, never two at
    // once. Returning false stops the job: no later strip is computed or handed on.
    std::function<bool(std::uint32_t strip, unsigned slot)> emit;
};

// Runs the job; meanwhile the calling thread calls progress(stripsComputed) about every tick. False
// when emit stopped it.
bool RunOrderedStrips(RowPool& pool, const OrderedStripJob& job,
                      const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick);

}  // namespace quorrals

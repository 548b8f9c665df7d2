#include "picture/ordered_strips.h"

#include <mutex>
#include <vector>

#include "engine/parallel/pool_sync.h"

namespace quorrals {

namespace {

// What the workers of one job share, guarded by mutex: the pool's own lock and condition, which on
// Windows are the system's slim ones rather than the standard library's (engine/parallel/pool_sync.h).
struct StripQueue {
    PoolMutex mutex;
    PoolCondition slotFreed;
    std::uint32_t emitted = 0;
    bool stopped = false;
    // A worker is handing strips on; others leave their finished strips to it.
    bool emitting = false;
    // Per slot: its strip is computed and waits to be handed on.
    std::vector<char> ready;
};

// The pool hands strips out in increasing order, so the strip next to be handed on is always held
// by a worker that is not waiting: the job cannot stall.
void ComputeAndEmit(const OrderedStripJob& job, StripQueue& queue, std::uint32_t strip) {
    const unsigned slot = strip % job.slotCount;
    std::unique_lock<PoolMutex> lock(queue.mutex);
    queue.slotFreed.wait(lock, [&] { return queue.stopped || strip < queue.emitted + job.slotCount; });
    if (queue.stopped) return;
    lock.unlock();
    job.compute(strip, slot);
    lock.lock();
    queue.ready[slot] = 1;
    if (queue.emitting) return;
    queue.emitting = true;
    while (!queue.stopped && queue.emitted < job.stripCount && queue.ready[queue.emitted % job.slotCount]) {
        const std::uint32_t next = queue.emitted;
        lock.unlock();
        const bool handedOn = job.emit(next, next % job.slotCount);
        lock.lock();
        queue.ready[next % job.slotCount] = 0;
        ++queue.emitted;
        if (!handedOn) queue.stopped = true;
        queue.slotFreed.notify_all();
    }
    queue.emitting = false;
}

}  // namespace

bool RunOrderedStrips(RowPool& pool, const OrderedStripJob& job,
                      const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    StripQueue queue;
    queue.ready.assign(job.slotCount, 0);
    pool.Run(
        job.stripCount, [&](std::uint32_t strip) { ComputeAndEmit(job, queue, strip); }, progress, tick);
    return !queue.stopped;
}

}  // namespace quorrals

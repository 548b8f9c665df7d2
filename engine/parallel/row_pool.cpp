#include "engine/parallel/row_pool.h"

#include <new>
#include <system_error>

namespace quorrals {

RowPool::RowPool(unsigned threadCount) : slots(new WorkerSlot[threadCount]), placement(ProcessorsForWorkers()) {
    workers.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) {
        // std::thread reports a refused thread only by throwing.
        try {
            workers.emplace_back(&RowPool::WorkerLoop, this, i);
        } catch (const std::system_error&) {
            break;
        }
    }
    workerCount = static_cast<unsigned>(workers.size());
}

RowPool::~RowPool() {
    for (unsigned i = 0; i < workerCount; ++i) {
        {
            std::lock_guard<PoolMutex> lock(slots[i].mutex);
            slots[i].stopping = true;
        }
        slots[i].wake.notify_one();
    }
    for (std::thread& worker : workers) worker.join();
}

std::uint8_t* RowPool::Scratch(std::size_t bytes) {
    if (bytes > scratchBytes || !scratch) {
        // The old block goes first, so that the two are never held at once.
        scratch.reset();
        scratchBytes = 0;
        scratch.reset(new (std::nothrow) std::uint8_t[bytes > 0 ? bytes : 1]);
        if (scratch) scratchBytes = bytes;
    }
    return scratch.get();
}

void RowPool::Run(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work,
                  const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick) {
    if (workers.empty()) {
        for (std::uint32_t row = 0; row < rowCount; ++row) {
            work(row);
            progress(row + 1);
        }
        return;
    }
    StartJob(rowCount, work);
    {
        std::unique_lock<PoolMutex> lock(mutex);
        while (!finished.wait_for(lock, tick, [this] { return busyWorkers.load() == 0; })) {
            lock.unlock();
            progress(rowsDone.load(std::memory_order_relaxed));
            lock.lock();
        }
    }
    job = nullptr;
    progress(rowCount);
}

void RowPool::Run(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work) {
    if (workers.empty()) {
        for (std::uint32_t row = 0; row < rowCount; ++row) work(row);
        return;
    }
    StartJob(rowCount, work);
    TakeRows();
    WaitForWorkers();
}

void RowPool::RunInOrder(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work,
                         const std::function<void()>& started,
                         const std::function<void(std::uint32_t, std::uint32_t)>& ready, std::uint32_t minimumRows) {
    if (rowCount > rowFinishedCount) {
        rowFinished.reset(new (std::nothrow) std::atomic<bool>[rowCount]);
        rowFinishedCount = rowFinished == nullptr ? 0 : rowCount;
    }
    if (rowFinished == nullptr) {
        // No marks to follow the rows by: all of them are handed on at the end.
        started();
        Run(rowCount, work);
        if (rowCount > 0) ready(0, rowCount);
        return;
    }
    for (std::uint32_t row = 0; row < rowCount; ++row) rowFinished[row].store(false, std::memory_order_relaxed);
    marksRows = true;
    StartJob(rowCount, work);
    started();
    std::uint32_t handed = 0;
    for (;;) {
        const std::uint32_t row = nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= rowCount) break;
        work(row);
        rowFinished[row].store(true, std::memory_order_release);
        const std::uint32_t done = DoneFrom(handed);
        if (done - handed >= minimumRows && done > handed) {
            ready(handed, done - handed);
            handed = done;
        }
    }
    WaitForWorkers();
    marksRows = false;
    if (handed < rowCount) ready(handed, rowCount - handed);
}

std::uint32_t RowPool::DoneFrom(std::uint32_t from) const {
    while (from < jobRows && rowFinished[from].load(std::memory_order_acquire)) ++from;
    return from;
}

void RowPool::StartJob(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work) {
    job = &work;
    jobRows = rowCount;
    nextRow.store(0);
    rowsDone.store(0);
    // Every worker takes part in every run, so none can still be busy with this one later.
    busyWorkers.store(workerCount);
    ++generation;
    nextToWake.store(0);
    WakeTwoMore();
}

// The slot's mutex orders the job's fields, written before by the caller, with the worker's
// reading of them: each waker was itself woken so, or is the caller.
void RowPool::WakeTwoMore() {
    for (int i = 0; i < 2; ++i) {
        const unsigned index = nextToWake.fetch_add(1);
        if (index >= workerCount) return;
        WorkerSlot& slot = slots[index];
        {
            std::lock_guard<PoolMutex> lock(slot.mutex);
            slot.generation = generation;
        }
        slot.wake.notify_one();
    }
}

void RowPool::LeaveJob() {
    if (busyWorkers.fetch_sub(1) != 1) return;
    // Taking the mutex orders this notify after the caller's check of busyWorkers.
    std::lock_guard<PoolMutex> lock(mutex);
    finished.notify_all();
}

void RowPool::WaitForWorkers() {
    // The last rows are in the workers' hands and end within about a row's time: waiting for them
    // in the system would add a sleep and a wake-up, each a round trip to the server under Wine
    // with the standard library's condition variables.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (busyWorkers.load() != 0 && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
    std::unique_lock<PoolMutex> lock(mutex);
    finished.wait(lock, [this] { return busyWorkers.load() == 0; });
    job = nullptr;
}

void RowPool::WorkerLoop(unsigned index) {
    StartOnProcessor(ProcessorForWorker(placement, index), placement);
    WorkerSlot& slot = slots[index];
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<PoolMutex> lock(slot.mutex);
            slot.wake.wait(lock, [&] { return slot.stopping || slot.generation != seen; });
            if (slot.stopping) return;
            seen = slot.generation;
        }
        WakeTwoMore();
        TakeRows();
        LeaveJob();
    }
}

void RowPool::TakeRows() {
    for (;;) {
        std::uint32_t row = nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= jobRows) return;
        (*job)(row);
        if (marksRows) rowFinished[row].store(true, std::memory_order_release);
        rowsDone.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace quorrals

/*
 * Shares out row numbers through one atomic counter, nextRow, from which workers and, in two of
 * the three kinds of run, the caller draw until it passes jobRows. StartJob publishes a job under
 * the mutex by raising generation; each worker joins once per generation and counts itself out of
 * busyWorkers. The caller waits for that count to reach zero before it drops the job, which points
 * at the caller's own function object.
 */
#include "engine/row_pool.h"

#include <system_error>

RowPool::RowPool(unsigned threadCount) {
    workers.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) {
        // std::thread reports a refused thread only by throwing.
        try {
            workers.emplace_back(&RowPool::WorkerLoop, this);
        } catch (const std::system_error&) {
            break;
        }
    }
}

RowPool::~RowPool() {
    {
        // Set under the mutex so that a worker between testing its condition and falling asleep
        // cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& worker : workers) worker.join();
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
    std::unique_lock<std::mutex> lock(mutex);
    StartJob(rowCount, work);
    while (!finished.wait_for(lock, tick, [this] { return busyWorkers == 0; })) {
        // progress runs without the mutex, so a slow callback does not keep workers from joining
        // the run or counting themselves out.
        lock.unlock();
        progress(rowsDone.load(std::memory_order_relaxed));
        lock.lock();
    }
    job = nullptr;
    progress(rowCount);
}

void RowPool::Run(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work) {
    if (workers.empty()) {
        for (std::uint32_t row = 0; row < rowCount; ++row) work(row);
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    StartJob(rowCount, work);
    lock.unlock();
    TakeRows();
    lock.lock();
    finished.wait(lock, [this] { return busyWorkers == 0; });
    job = nullptr;
}

void RowPool::RunInOrder(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work,
                         const std::function<void()>& started,
                         const std::function<void(std::uint32_t, std::uint32_t)>& ready, std::uint32_t minimumRows) {
    if (rowCount > rowFinishedCount) {
        rowFinished.reset(new std::atomic<bool>[rowCount]);
        rowFinishedCount = rowCount;
    }
    // The marks are kept from the last run, so they are cleared before StartJob lets a worker set
    // one.
    for (std::uint32_t row = 0; row < rowCount; ++row) rowFinished[row].store(false, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex);
    marksRows = true;
    StartJob(rowCount, work);
    lock.unlock();
    started();
    std::uint32_t handed = 0;
    for (;;) {
        const std::uint32_t row = nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= rowCount) break;
        work(row);
        rowFinished[row].store(true, std::memory_order_release);
        const std::uint32_t done = DoneFrom(handed);
        // With minimumRows 4 and rows 0, 1, 2 and 4 done, DoneFrom(0) gives 3 and nothing is
        // handed on; once row 3 is done it gives 5 and ready(0, 5) follows. The second test keeps
        // a minimumRows of 0 from handing on empty ranges.
        if (done - handed >= minimumRows && done > handed) {
            ready(handed, done - handed);
            handed = done;
        }
    }
    lock.lock();
    finished.wait(lock, [this] { return busyWorkers == 0; });
    job = nullptr;
    marksRows = false;
    lock.unlock();
    if (handed < rowCount) ready(handed, rowCount - handed);
}

// The acquire load pairs with the release store made after work(row), so whatever the row wrote is
// visible to the caller before ready sees it.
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
    busyWorkers = ThreadCount();
    ++generation;
    wake.notify_all();
}

void RowPool::WorkerLoop() {
    // Starts equal to the pool's first generation, so a worker that gets going only after
    // StartJob's notify still sees a difference and joins that run.
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || generation != seen; });
        if (stopping) return;
        seen = generation;
        lock.unlock();
        TakeRows();
        lock.lock();
        // Counted down under the mutex the caller waits with, so the last worker's notify cannot
        // fall between the caller's test and its sleep.
        if (--busyWorkers == 0) finished.notify_all();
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

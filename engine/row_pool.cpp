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
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || generation != seen; });
        if (stopping) return;
        seen = generation;
        lock.unlock();
        TakeRows();
        lock.lock();
        if (--busyWorkers == 0) finished.notify_all();
    }
}

void RowPool::TakeRows() {
    for (;;) {
        std::uint32_t row = nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= jobRows) return;
        (*job)(row);
        rowsDone.fetch_add(1, std::memory_order_relaxed);
    }
}

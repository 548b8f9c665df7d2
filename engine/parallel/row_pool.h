// Worker threads that share out the rows of a picture: each takes the next row not yet taken, so
// fast and slow rows balance out, and every row is computed once whatever the number of threads.
// One run at a time: Run is called from one thread only.
//
// A run wakes the workers like a tree: the caller wakes two, and each worker that runs wakes two
// more not yet woken, since waking them all from one thread costs a round trip to the server under
// Wine for every wake-up and every re-lock of the shared mutex (docs/design/threads.md has the
// figures). Whoever runs claims the next ones to wake, so a worker that the system leaves waiting
// for a processor holds up no other. On Windows they wait on the system's own condition variables
// (engine/parallel/pool_sync.h), which need no server under Wine. Each worker starts on a processor
// of its own (engine/parallel/thread_placement.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/parallel/pool_sync.h"
#include "engine/parallel/thread_placement.h"

namespace quorrals {

class RowPool {
public:
    // Starts the workers once. When the platform refuses a thread, the pool keeps the ones it got;
    // with none at all, Run works on the calling thread.
    explicit RowPool(unsigned threadCount);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    unsigned ThreadCount() const { return static_cast<unsigned>(workers.size()); }

    // At least `bytes` of memory for the pool's runs to work in, aligned as new aligns it, or
    // nullptr when there is not that much. Kept from run to run, grown when a run needs more, and
    // given back with the pool, once its threads, which touch it, are gone. For one run at a time.
    std::uint8_t* Scratch(std::size_t bytes);

    // Calls work(row) once for every row in [0, rowCount) and returns when all are done. Meanwhile
    // the calling thread calls progress(rowsDone) about every tick.
    void Run(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work,
             const std::function<void(std::uint32_t)>& progress, std::chrono::milliseconds tick);

    // The same with the calling thread taking rows beside the workers, and no progress: it
    // returns when every row is done.
    void Run(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work);

    // The same, and the calling thread also does its own work beside the rows: started() once
    // the workers are woken, before its first row; then, between its rows, ready(first, count)
    // for rows [first, first + count) once all rows below first + count are done and count is at
    // least minimumRows, and at the end for the rest. Every row reaches ready once, bottom up,
    // before RunInOrder returns.
    void RunInOrder(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work,
                    const std::function<void()>& started,
                    const std::function<void(std::uint32_t, std::uint32_t)>& ready, std::uint32_t minimumRows);

private:
    // What one worker waits on between runs.
    struct WorkerSlot {
        PoolMutex mutex;
        PoolCondition wake;
        std::uint64_t generation = 0;  // guarded by mutex
        bool stopping = false;         // guarded by mutex
    };

    void WorkerLoop(unsigned index);
    // Hands the job to every worker, waking two, which wake the others.
    void StartJob(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work);
    // Wakes the next two workers not yet woken in this run, if any.
    void WakeTwoMore();
    // The worker's part of a run ends; the last one tells the caller.
    void LeaveJob();
    void WaitForWorkers();
    void TakeRows();
    // The rows done from row `from` up without a gap, as far as known now.
    std::uint32_t DoneFrom(std::uint32_t from) const;

    std::unique_ptr<WorkerSlot[]> slots;
    // Where each worker starts, asked once before any starts.
    ProcessorChoice placement;
    std::vector<std::thread> workers;
    unsigned workerCount = 0;  // workers.size(), fixed before the first run
    PoolMutex mutex;
    PoolCondition finished;
    std::atomic<unsigned> busyWorkers{0};
    std::uint64_t generation = 0;  // the caller's count of runs
    // Written by the caller before a run wakes anyone, read by the workers during it.
    const std::function<void(std::uint32_t)>* job = nullptr;
    std::uint32_t jobRows = 0;
    // Shared by the workers of one run.
    std::atomic<std::uint32_t> nextRow{0};
    std::atomic<unsigned> nextToWake{0};
    std::atomic<std::uint32_t> rowsDone{0};
    // Per row of an in-order run: done. Kept between runs, grown when a run has more rows.
    std::unique_ptr<std::atomic<bool>[]> rowFinished;
    std::uint32_t rowFinishedCount = 0;
    bool marksRows = false;
    std::unique_ptr<std::uint8_t[]> scratch;
    std::size_t scratchBytes = 0;
};

}  // namespace quorrals

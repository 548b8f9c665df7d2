// Worker threads that share out the rows of a picture: each takes the next row not yet taken, so
// fast and slow rows balance out, and every row is computed once whatever the number of threads.
// One run at a time: Run is called from one thread only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RowPool {
public:
    // Starts the workers once. When the platform refuses a thread, the pool keeps the ones it got;
    // with none at all, Run works on the calling thread.
    explicit RowPool(unsigned threadCount);
    ~RowPool();
    RowPool(const RowPool&) = delete;
    RowPool& operator=(const RowPool&) = delete;

    unsigned ThreadCount() const { return static_cast<unsigned>(workers.size()); }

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
    void WorkerLoop();
    // Hands the job to every worker; the lock is held.
    void StartJob(std::uint32_t rowCount, const std::function<void(std::uint32_t)>& work);
    void TakeRows();
    // The rows done from row `from` up without a gap, as far as known now.
    std::uint32_t DoneFrom(std::uint32_t from) const;

    std::vector<std::thread> workers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    // Guarded by mutex.
    std::uint64_t generation = 0;
    unsigned busyWorkers = 0;
    bool stopping = false;
    const std::function<void(std::uint32_t)>* job = nullptr;
    std::uint32_t jobRows = 0;
    // Shared by the workers of one run.
    std::atomic<std::uint32_t> nextRow{0};
    std::atomic<std::uint32_t> rowsDone{0};
    // Per row of an in-order run: done. Kept between runs, grown when a run has more rows.
    std::unique_ptr<std::atomic<bool>[]> rowFinished;
    std::uint32_t rowFinishedCount = 0;
    bool marksRows = false;
};

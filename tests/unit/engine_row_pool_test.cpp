/*
 * Runs RowPool with different numbers of threads and rows and checks that each row is computed
 * exactly once, whoever computes it. Row callbacks count into one atomic per row, which the
 * calling thread reads back after the run, or inside the ready callback of an in-order run. Pools
 * are reused for several runs of different lengths, so state left from one run would spoil the
 * next. The remaining tests cover the choice of processor for a worker, the pool's scratch memory,
 * and a picture that must not depend on the thread count.
 */
#include "engine/parallel/row_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/image/image.h"
#include "engine/parallel/thread_placement.h"
#include "engine/settings.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

// Goes only to the form of Run that takes a progress callback, as its last argument.
constexpr auto kTick = std::chrono::milliseconds(5);

TEST(RowPool, HandsOutEveryRowExactlyOnceInEveryRun) {
    for (unsigned threads : {1u, 2u, 7u, 16u}) {
        RowPool pool(threads);
        EXPECT_EQ(pool.ThreadCount(), threads);
        for (std::uint32_t rows : {0u, 1u, 5u, 1000u}) {
            std::vector<std::atomic<int>> seen(rows);
            // Starting at 0 lets the run of 0 rows pass whether or not progress is reported for
            // it; any longer run has to report its full row count at the end.
            std::uint32_t lastProgress = 0;
            bool progressFell = false;
            pool.Run(
                rows, [&](std::uint32_t row) { seen[row].fetch_add(1); },
                [&](std::uint32_t done) {
                    // The flag is sticky: one report that falls below the previous one or exceeds
                    // the row count fails the run, while repeated equal values are allowed.
                    progressFell = progressFell || done < lastProgress || done > rows;
                    lastProgress = done;
                },
                kTick);
            for (std::uint32_t row = 0; row < rows; ++row) {
                ASSERT_EQ(seen[row].load(), 1) << "row " << row << " of " << rows << ", " << threads << " threads";
            }
            EXPECT_FALSE(progressFell);
            EXPECT_EQ(lastProgress, rows);
        }
    }
}

TEST(RowPool, CallerTakingPartDoesEveryRowOnce) {
    // With 0 workers a run can finish only if the calling thread computes rows itself.
    for (unsigned workers : {0u, 1u, 6u}) {
        RowPool pool(workers);
        for (std::uint32_t rows : {0u, 1u, 3u, 500u}) {
            std::vector<std::atomic<int>> seen(rows);
            pool.Run(rows, [&](std::uint32_t row) { seen[row].fetch_add(1); });
            for (std::uint32_t row = 0; row < rows; ++row) {
                ASSERT_EQ(seen[row].load(), 1) << "row " << row << " of " << rows << ", " << workers << " workers";
            }
        }
    }
}

TEST(RowPool, CallerWithoutWorkersDoesEveryRowItself) {
    RowPool pool(0);
    const std::thread::id caller = std::this_thread::get_id();
    bool elsewhere = false;
    pool.Run(20, [&](std::uint32_t) { elsewhere = elsewhere || std::this_thread::get_id() != caller; });
    EXPECT_FALSE(elsewhere);
}

// Two rows that each wait for the other to start: only done when the caller computes one of them
// while the single worker computes the other.
TEST(RowPool, CallerComputesBesideTheWorkers) {
    RowPool pool(1);
    std::mutex mutex;
    std::condition_variable bothStarted;
    unsigned started = 0;
    bool metInTime = true;
    pool.Run(2, [&](std::uint32_t) {
        std::unique_lock<std::mutex> lock(mutex);
        ++started;
        bothStarted.notify_all();
        // The wait releases the mutex, which lets the other row in to raise the count to 2; that
        // second row finds the condition true and returns without sleeping. The time limit turns a
        // pool that computes the rows one after the other into a failed test instead of a hang.
        if (!bothStarted.wait_for(lock, std::chrono::seconds(10), [&] { return started == 2; })) metInTime = false;
    });
    EXPECT_TRUE(metInTime);
}

// started() comes once, first; every row reaches ready once, bottom up, on the calling thread,
// only once it is done, in strips of at least the minimum but the last; the done marks kept
// between runs of different lengths are reset.
TEST(RowPool, InOrderRunHandsOnEveryDoneRowOnceBottomUp) {
    const std::thread::id caller = std::this_thread::get_id();
    for (unsigned workers : {0u, 1u, 6u}) {
        RowPool pool(workers);
        // The lengths shrink and grow on one pool. A done mark surviving from the 1000 rows would
        // let the run of 300 hand on a row not yet computed, which the ready callback sees as a
        // count other than 1.
        for (std::uint32_t rows : {1000u, 0u, 1u, 5u, 300u}) {
            for (std::uint32_t minimum : {0u, 1u, 16u}) {
                std::vector<std::atomic<int>> computed(rows);
                std::uint32_t next = 0;
                std::vector<std::string> faults;
                bool started = false;
                pool.RunInOrder(
                    rows, [&](std::uint32_t row) { computed[row].fetch_add(1); },
                    [&] {
                        if (started || std::this_thread::get_id() != caller) faults.push_back("started");
                        started = true;
                    },
                    [&](std::uint32_t first, std::uint32_t count) {
                        if (!started) faults.push_back("ready before started");
                        if (std::this_thread::get_id() != caller) faults.push_back("not on the caller");
                        // Each strip has to begin where the last one ended, so gaps, repeats and
                        // empty strips all count as faults, even with minimum 0.
                        if (first != next || count == 0) faults.push_back("strip " + std::to_string(first));
                        // With 5 rows and minimum 16, a strip of rows 0 to 4 is short but reaches
                        // the end, so it is accepted.
                        if (count < minimum && first + count != rows) faults.push_back("short strip");
                        // The second bound keeps the index inside the vector if a strip runs past
                        // the end; next then exceeds rows and the check after the run fails.
                        for (std::uint32_t row = first; row < first + count && row < rows; ++row) {
                            if (computed[row].load() != 1) faults.push_back("row " + std::to_string(row) + " not done");
                        }
                        next = first + count;
                    },
                    minimum);
                EXPECT_TRUE(started);
                EXPECT_EQ(next, rows) << rows << " rows, " << workers << " workers, minimum " << minimum;
                // The message is evaluated only when the check fails, so front() is never called
                // on an empty vector.
                EXPECT_TRUE(faults.empty()) << faults.front() << " of " << rows << " rows, " << workers
                                            << " workers, minimum " << minimum;
                for (std::uint32_t row = 0; row < rows; ++row) ASSERT_EQ(computed[row].load(), 1) << "row " << row;
            }
        }
        // The plain runs leave the in-order bookkeeping alone.
        std::atomic<int> plain{0};
        pool.Run(50, [&](std::uint32_t) { plain.fetch_add(1); });
        EXPECT_EQ(plain.load(), 50);
    }
}

// Workers take every other processor in turn before one shares the creator's.
TEST(ProcessorForWorker, TakesTheOthersFirstAndTheCreatorsLast) {
    struct Case {
        const char* name;
        std::vector<int> allowed;
        int creator;
        std::vector<int> expected;  // for workers 0, 1, 2, ...
    };
    // In the first case the creator runs on 1, so workers 0 to 2 get 0, 2 and 3, worker 3 shares
    // 1, and worker 4 starts over at 0. A creator of -1 or one outside the list leaves the list in
    // its own order, and an empty list yields -1 for each worker.
    const std::vector<Case> cases = {
        {"creator among them", {0, 1, 2, 3}, 1, {0, 2, 3, 1, 0}},
        {"creator first", {4, 5, 6}, 4, {5, 6, 4, 5}},
        {"creator unknown", {2, 5}, -1, {2, 5, 2}},
        {"creator outside the allowed ones", {0, 1}, 7, {0, 1, 0}},
        {"one processor, the creator's", {3}, 3, {3, 3}},
        {"nothing known", {}, -1, {-1, -1}},
    };
    for (const Case& c : cases) {
        ProcessorChoice choice;
        choice.allowed = c.allowed;
        choice.creator = c.creator;
        std::vector<int> got;
        for (unsigned i = 0; i < c.expected.size(); ++i) got.push_back(ProcessorForWorker(choice, i));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The scratch memory is kept from run to run, grows when asked for more, and a request too large
// for memory fails without losing the pool.
TEST(RowPool, ScratchIsKeptGrownAndRefusedWhenTooLarge) {
    RowPool pool(2);
    std::uint8_t* first = pool.Scratch(1000);
    ASSERT_NE(first, nullptr);
    first[999] = 7;
    // A smaller or equal request returns the same block with its contents intact, as the 7 in the
    // last byte shows.
    EXPECT_EQ(pool.Scratch(10), first);
    EXPECT_EQ(pool.Scratch(1000), first);
    EXPECT_EQ(pool.Scratch(1000)[999], 7);
    std::uint8_t* grown = pool.Scratch(1 << 20);
    ASSERT_NE(grown, nullptr);
    // Writing the last byte checks that the block really has the full size asked for. Nothing is
    // assumed about the old pointer or bytes after growth.
    grown[(1 << 20) - 1] = 1;
#if !defined(__SANITIZE_ADDRESS__)  // the address sanitizer stops the program at such a request
    EXPECT_EQ(pool.Scratch(~std::size_t{0} / 2), nullptr);
#endif
    // After the refused request, both a small scratch request and an ordinary run must still
    // succeed.
    ASSERT_NE(pool.Scratch(64), nullptr);
    std::atomic<int> rows{0};
    pool.Run(9, [&](std::uint32_t) { rows.fetch_add(1); });
    EXPECT_EQ(rows.load(), 9);
}

TEST(RowPool, PictureIsTheSameForEveryThreadCount) {
    ExplorerSettings settings;
    settings.engine = RenderEngine::Gdi;
    settings.width = 97;
    settings.height = 61;
    settings.bounds = {-0.8, -0.6, 0.3, 0.45};
    settings.detail = 500;
    std::vector<std::uint32_t> reference(std::size_t{97} * 61);
    ComputeImage(PictureOfSettings(settings, 97, 61), reference.data());
    // One const job is shared by all threads of all three pools; only the output words differ from
    // run to run.
    const ImageJob job(PictureOfSettings(settings, 97, 61));

    for (unsigned threads : {1u, 3u, 7u}) {
        std::vector<std::uint32_t> words(reference.size(), 0xDEADBEEF);
        RowPool pool(threads);
        pool.Run(
            61, [&](std::uint32_t row) { ComputeImageRows(job, words.data(), row, row + 1); },
            [](std::uint32_t) {}, kTick);
        EXPECT_EQ(words, reference) << threads << " threads";
    }
}

}  // namespace

}  // namespace quorrals

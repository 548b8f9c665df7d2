/*
 * Spreads a picture's rows over one process-wide pool, whose size comes from the environment when
 * the pool is first used. Each call builds one job that all its rows share, then hands the pool a
 * function computing a single row. Rows write separate parts of words, so they need no lock
 * between them.
 */
#include "engine/image/parallel_image.h"

#include <cstdlib>
#include <thread>

#include "engine/parallel/row_pool.h"

namespace quorrals {

namespace {

unsigned ThreadsFromEnvironment() {
    const unsigned processors = std::thread::hardware_concurrency();
#if defined(_MSC_VER)
    char* value = nullptr;
    std::size_t length = 0;
    if (_dupenv_s(&value, &length, "QUORRALS_THREADS") != 0) value = nullptr;
    const unsigned threads = PictureThreadsForSetting(value, processors);
    // _dupenv_s hands over an allocated copy, so it is freed only after the text has been parsed;
    // free accepts null.
    std::free(value);
    return threads;
#else
    return PictureThreadsForSetting(std::getenv("QUORRALS_THREADS"), processors);
#endif
}

// Made on the first picture and joined when the process ends normally: returning from the entry
// point runs the static destructors while the workers still exist, idle between runs.
RowPool& PicturePool() {
    // The calling thread takes rows too, hence one worker fewer. The count is at least 1, so the
    // unsigned subtraction cannot wrap.
    static RowPool pool(ThreadsFromEnvironment() - 1);
    return pool;
}

}  // namespace

unsigned PictureThreadsForSetting(const char* value, unsigned processors) {
    const unsigned fallback = processors == 0 ? 1 : processors;
    if (value == nullptr || *value == '\0') return fallback;
    unsigned threads = 0;
    for (const char* c = value; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return fallback;
        threads = threads * 10 + static_cast<unsigned>(*c - '0');
        // Checked after each digit, so threads never passes 10249 and cannot overflow however long
        // the text is: "2000" falls back at its fourth digit, while "007" gives 7.
        if (threads > kMaxPictureThreads) return fallback;
    }
    return threads == 0 ? fallback : threads;
}

unsigned PictureThreadCount() { return PicturePool().ThreadCount() + 1; }

void ComputeImageInParallel(const PictureDescription& picture, std::uint32_t* words) {
    const ImageJob job(picture);
    // The function borrows job from this stack frame, so Run may return only when no worker still
    // uses it.
    PicturePool().Run(picture.height, [&](std::uint32_t row) { ComputeImageRows(job, words, row, row + 1); });
}

void ComputeImageInParallel(const PictureDescription& picture, std::uint32_t* words, std::uint32_t minimumRows,
                            const std::function<void()>& started,
                            const std::function<void(std::uint32_t, std::uint32_t)>& rowsReady) {
    const ImageJob job(picture);
    PicturePool().RunInOrder(
        picture.height, [&](std::uint32_t row) { ComputeImageRows(job, words, row, row + 1); }, started, rowsReady,
        minimumRows);
}

}  // namespace quorrals

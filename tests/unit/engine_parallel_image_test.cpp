// The explorer's picture over the process's threads: the words of the one-thread computation, and
// the thread count QUORRALS_THREADS asks for.
#include "engine/image/parallel_image.h"
#include "engine/explorer_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorrals {

namespace {

TEST(ParallelImage, WordsAreThoseOfOneThread) {
    ExplorerSettings settings;
    settings.width = 211;
    settings.height = 97;
    settings.detail = 300;
    const std::size_t words = std::size_t{211} * 97;
    std::vector<std::uint32_t> reference(words);
    ComputeImage(PictureOfSettings(settings, 211, 97), reference.data());
    // Twice: the pool made by the first picture serves the next.
    for (int picture = 0; picture < 2; ++picture) {
        std::vector<std::uint32_t> parallel(words, 0xDEADBEEF);
        ComputeImageInParallel(PictureOfSettings(settings, 211, 97), parallel.data());
        EXPECT_EQ(parallel, reference) << "picture " << picture;
    }
    // Handed on strip by strip: each strip holds its final words when it is handed on.
    std::vector<std::uint32_t> parallel(words, 0xDEADBEEF);
    std::vector<std::uint32_t> handedOn(words, 0xDEADBEEF);
    const auto handOn = [&](std::uint32_t first, std::uint32_t count) {
        const std::ptrdiff_t begin = std::ptrdiff_t{first} * 211;
        const std::ptrdiff_t end = std::ptrdiff_t{first + count} * 211;
        std::copy(parallel.begin() + begin, parallel.begin() + end, handedOn.begin() + begin);
    };
    ComputeImageInParallel(PictureOfSettings(settings, 211, 97), parallel.data(), 8, [] {}, handOn);
    EXPECT_EQ(handedOn, reference);
    ComputeImageInParallel(PictureOfSettings(settings, 0, 0), nullptr);
    EXPECT_GE(PictureThreadCount(), 1u);
}

TEST(ParallelImage, ThreadsForSetting) {
    struct Case {
        const char* value;
        unsigned processors;
        unsigned threads;
    };
    const Case cases[] = {
        {nullptr, 8, 8}, {"", 8, 8},       {"1", 8, 1},     {"3", 8, 3},       {"32", 8, 32},
        {"007", 8, 7},   {"1024", 8, 1024}, {"1025", 8, 8},  {"99999999999", 8, 8},
        {"0", 8, 8},     {"-2", 8, 8},     {"+2", 8, 8},    {"2 ", 8, 8},      {" 2", 8, 8},
        {"2x", 8, 8},    {"many", 8, 8},   {nullptr, 0, 1}, {"abc", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PictureThreadsForSetting(c.value, c.processors), c.threads)
            << "'" << (c.value ? c.value : "(none)") << "' on " << c.processors << " processors";
    }
}

}  // namespace

}  // namespace quorrals

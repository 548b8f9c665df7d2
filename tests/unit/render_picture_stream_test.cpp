/*
 * Streams test pictures into sinks held in memory and compares the bytes with what the PNG and BMP
 * layouts demand. Rows come from a producer that computes words from their position; StreamPicture
 * turns them into strips on a RowPool and hands bytes to a ByteSink, or whole strips to a
 * StripSink. The output must not change with the number of threads or processes, and a sink that
 * refuses must stop the work early. The last test runs the ordering of strips by itself, with
 * strips that only sleep.
 */
#include "picture/picture_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "picture/bitmap_header.h"
#include "tests/support/png_reader.h"
#include "picture/ordered_strips.h"

namespace quorrals {

namespace {

constexpr auto kTick = std::chrono::milliseconds(5);

// Takes a part whole or not at all. After a refusal a smaller part could still fit, so later calls
// are counted instead of being relied on to fail. No lock guards the members: Write must be called
// from one thread at a time.
class MemorySink : public ByteSink {
public:
    // Refuses every write once `capacity` bytes are stored.
    explicit MemorySink(std::size_t capacity = SIZE_MAX) : capacity(capacity) {}
    bool Write(std::span<const std::uint8_t> part) override {
        if (refused) ++writesAfterRefusal;
        if (bytes.size() + part.size() > capacity) {
            refused = true;
            return false;
        }
        bytes.insert(bytes.end(), part.begin(), part.end());
        return true;
    }
    std::vector<std::uint8_t> bytes;
    std::size_t capacity;
    bool refused = false;
    std::size_t writesAfterRefusal = 0;
};

// A picture with smooth gradients, flat areas and noise, so that every filter type has rows it
// suits; row 0 is the bottom.
std::uint32_t TestWord(std::uint32_t k, std::uint32_t row) {
    // Rows 3, 10, 17 and so on are noise. The mask keeps the top byte 0, since the three bytes of
    // a decoded PNG pixel could not give it back.
    if (row % 7 == 3) return (k * 2654435761u + row * 40503u) & 0xFFFFFFu;
    if (k < 40) return 0x204060;
    return ((k * 3) & 0xFF) << 16 | ((row * 5) & 0xFF) << 8 | ((k + row) & 0xFF);
}

RowProducer TestRows() {
    // The words depend on nothing but the position, so pool threads may ask for pieces in any
    // order and at the same time.
    return [](std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) {
        for (std::uint32_t k = 0; k < count; ++k) words[k] = TestWord(first + k, row);
    };
}

std::vector<std::uint8_t> Stream(const PictureShape& shape, unsigned threads) {
    RowPool pool(threads);
    MemorySink sink;
    // EXPECT is used because gtest's ASSERT macros do not compile in a function that returns a
    // value.
    EXPECT_EQ(StreamPicture(shape, TestRows(), sink, pool, [](std::uint32_t) {}, kTick),
              StreamResult::Written);
    return sink.bytes;
}

TEST(PictureStream, PngHoldsTheProducersWordsTopRowFirstForEveryThreadCount) {
    const PictureShape shapes[] = {
        {PictureFormat::Png, 1, 1}, {PictureFormat::Png, 3, 2}, {PictureFormat::Png, 700, 300},
        {PictureFormat::Png, 5000, 40}, {PictureFormat::Png, 65535, 3},
        // Strips of three rows of 27001 bytes, more than zlib's window holds.
        {PictureFormat::Png, 9000, 130},
        // Rows longer than a strip's bytes, cut into pieces: two and a bit, and one pixel more
        // than a piece.
        {PictureFormat::Png, 200000, 3}, {PictureFormat::Png, 87382, 2},
    };
    for (const PictureShape& shape : shapes) {
        const std::string what = std::to_string(shape.width) + "x" + std::to_string(shape.height);
        // The file of one thread is decoded and checked in full; the file of seven threads then
        // only has to equal it byte for byte.
        const std::vector<std::uint8_t> file = Stream(shape, 1);
        const DecodedPng png = DecodePng(file);
        ASSERT_EQ(png.problem, "") << what;
        EXPECT_EQ(png.width, shape.width) << what;
        EXPECT_EQ(png.height, shape.height) << what;
        EXPECT_EQ(png.idatChunks, StripCount(shape)) << what;
        // Mismatches are counted and reported once, because a check per pixel could print hundreds
        // of thousands of lines.
        std::size_t mismatches = 0;
        for (std::uint32_t r = 0; r < shape.height; ++r) {
            for (std::uint32_t k = 0; k < shape.width; ++k) {
                const std::uint8_t* p = &png.rgb[(std::size_t{r} * shape.width + k) * 3];
                const std::uint32_t word = std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
                mismatches += word != TestWord(k, shape.height - 1 - r);
            }
        }
        EXPECT_EQ(mismatches, 0u) << what;
        // The first row of a strip has no row above it to predict from: Sub there, Paeth elsewhere.
        const std::uint32_t stripRows = StripRows(shape);
        for (std::uint32_t r = 0; r < shape.height; ++r) {
            // 1 and 4 are PNG's numbers for Sub and Paeth. Where a strip holds a single row, r % 1
            // is 0 throughout and Sub is expected in every row.
            EXPECT_EQ(png.filterTypes[r], r % stripRows == 0 ? 1 : 4) << what << ", row " << r;
        }
        EXPECT_EQ(Stream(shape, 7), file) << what << ": the file depends on the thread count";
    }
}

TEST(PictureStream, BmpIsTheHeaderAndTheWordsBottomRowFirst) {
    for (const PictureShape& shape : {PictureShape{PictureFormat::Bmp, 3, 2}, PictureShape{PictureFormat::Bmp, 1000, 333},
                                      PictureShape{PictureFormat::Bmp, 150000, 3}, PictureShape{PictureFormat::Bmp, 65537, 1}}) {
        // Four bytes a pixel make each row a multiple of four, so BMP asks for no padding and row
        // r starts at 54 + 4 * width * r. In the 3x2 picture row 1 is at byte 66.
        std::vector<std::uint8_t> expected(kBitmapHeaderSize + std::size_t{4} * shape.width * shape.height);
        const auto header = BitmapHeader(shape.width, shape.height);
        std::copy(header.begin(), header.end(), expected.begin());
        std::vector<std::uint32_t> row(shape.width);
        for (std::uint32_t r = 0; r < shape.height; ++r) {
            TestRows()(r, 0, shape.width, row.data());
            std::memcpy(&expected[kBitmapHeaderSize + std::size_t{4} * shape.width * r], row.data(), 4 * row.size());
        }
        EXPECT_EQ(Stream(shape, 1), expected) << shape.width;
        EXPECT_EQ(Stream(shape, 5), expected) << shape.width;
    }
}

// A strip in flight and a thread's workspace take the same memory for a picture of any shape:
// long rows are cut into pieces, long thin pictures into as many strips as square ones.
TEST(PictureStream, StripsTakeBoundedMemoryForEveryShape) {
    for (PictureFormat format : {PictureFormat::Png, PictureFormat::Bmp}) {
        for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{40000, 26667}, {2000000, 500},
                                             {20000000, 50}, {2147483647, 1}, {1, 2147483647}, {7072, 7071}}) {
            const PictureShape shape{format, width, height};
            const std::string what = std::to_string(width) + "x" + std::to_string(height);
            // The bounds are 300 KiB for a strip and 2 MiB for a workspace. Nothing is rendered,
            // so sides of 2147483647 cost nothing here. Each shape listed has well over 6.4
            // million pixels, so at least 64 strips are asked of it.
            EXPECT_LE(4 * StripEncoder::MemoryWords(shape), std::size_t{300} << 10) << what;
            EXPECT_LE(StripWorkspace::MemoryBytes(shape), std::size_t{2} << 20) << what;
            EXPECT_GE(StripCount(shape), std::min<std::uint64_t>(64, std::uint64_t{width} * height / 100000)) << what;
        }
    }
}

TEST(PictureStream, RefusedWriteStopsTheStream) {
    for (PictureFormat format : {PictureFormat::Bmp, PictureFormat::Png}) {
        const PictureShape shape{format, 2000, 2000};
        RowPool pool(4);
        // The bitmap has 16 million bytes, so the sink refuses after a small part of it. Half the
        // rows is then a generous bound for the strips that were already in flight.
        MemorySink sink(100000);
        std::atomic<std::uint32_t> rowsComputed{0};
        const RowProducer rows = [&](std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) {
            ++rowsComputed;
            TestRows()(row, first, count, words);
        };
        EXPECT_EQ(StreamPicture(shape, rows, sink, pool, [](std::uint32_t) {}, kTick), StreamResult::SinkFailed);
        // The strips in flight end, none is started after, and nothing more is written.
        EXPECT_LT(rowsComputed.load(), shape.height / 2);
        EXPECT_EQ(sink.writesAfterRefusal, 0u);
    }
}

// Keeps the strips it is given, as a rank of an MPI job hands them on; refuses the call named.
class CollectingSink : public StripSink {
public:
    enum class Refusal { None, Begin, ThirdStrip, End };
    struct Strip {
        std::uint32_t strip;
        std::vector<std::uint8_t> bytes;
        // A zlib stream ends with the Adler-32 of its uncompressed data. Joining the sums of two
        // parts needs the length of the second, so the size travels with the sum.
        std::uint32_t filteredAdler;
        std::uint64_t filteredSize;
    };
    explicit CollectingSink(StripShare share, Refusal refusal = Refusal::None) : StripSink(share), refusal(refusal) {}
    bool Begin() override {
        calls += "B";
        return refusal != Refusal::Begin;
    }
    bool Add(std::uint32_t strip, const StripData& data) override {
        calls += "A";
        // The bytes are copied so that they outlast the call. Storing comes before the refusal is
        // decided, so a size of 3 means that this is the third strip.
        strips.push_back({strip, {data.bytes.begin(), data.bytes.end()}, data.filteredAdler, data.filteredSize});
        return !(refusal == Refusal::ThirdStrip && strips.size() == 3);
    }
    bool End() override {
        calls += "E";
        return refusal != Refusal::End;
    }
    Refusal refusal;
    std::string calls;
    std::vector<Strip> strips;
};

// The calls a sink sees when every one of its strips is taken.
std::string WholeStream(std::size_t strips) {
    // Three strips give BAAAE, and a share without strips gives BE.
    std::string calls = "B";
    calls.append(strips, 'A');
    return calls + 'E';
}

// Each process of a job streams its share of the strips; joined in file order they are the file
// one process writes, whatever the number of processes (more than there are strips, too).
TEST(PictureStream, SharesOfTheStripsJoinIntoTheFileOfOneProcess) {
    const PictureShape shapes[] = {{PictureFormat::Png, 700, 300}, {PictureFormat::Bmp, 1000, 333},
                                   {PictureFormat::Png, 200000, 3}, {PictureFormat::Png, 3, 2}};
    for (const PictureShape& shape : shapes) {
        const std::vector<std::uint8_t> alone = Stream(shape, 1);
        const std::uint32_t stripCount = StripCount(shape);
        for (std::uint32_t processCount : {1u, 2u, 3u, 5u}) {
            const std::string what = std::to_string(shape.width) + "x" + std::to_string(shape.height) + ", " +
                                     std::to_string(processCount) + " processes";
            RowPool pool(3);
            std::vector<CollectingSink> sinks;
            for (std::uint32_t p = 0; p < processCount; ++p) sinks.emplace_back(StripShare{p, processCount});
            for (CollectingSink& sink : sinks) {
                ASSERT_EQ(StreamPicture(shape, TestRows(), sink, pool, [](std::uint32_t) {}, kTick), StreamResult::Written)
                    << what;
                EXPECT_EQ(sink.calls, WholeStream(sink.strips.size())) << what;
            }
            MemorySink joined;
            StripFileWriter writer(shape, joined);
            ASSERT_TRUE(writer.Begin());
            for (std::uint32_t s = 0; s < stripCount; ++s) {
                // Strips are dealt out in turn: strip s goes to process s % processCount and is
                // number s / processCount in its list. With 3 processes, strip 7 is at index 2 of
                // sink 1.
                const std::vector<CollectingSink::Strip>& own = sinks[s % processCount].strips;
                ASSERT_LT(s / processCount, own.size()) << what << ": strip " << s << " missing";
                const CollectingSink::Strip& strip = own[s / processCount];
                ASSERT_EQ(strip.strip, s) << what;
                ASSERT_TRUE(writer.Add({strip.bytes, strip.filteredAdler, strip.filteredSize}));
            }
            ASSERT_TRUE(writer.End());
            for (const CollectingSink& sink : sinks) {
                // The joining loop reads only the strips it looks for; this catches a sink that
                // was given more.
                EXPECT_EQ(sink.strips.size(), sink.Share().Count(stripCount)) << what << ": strips beyond the share";
            }
            EXPECT_EQ(joined.bytes, alone) << what;
        }
    }
}

TEST(PictureStream, RefusingStripSinkStopsTheStream) {
    const struct {
        CollectingSink::Refusal refusal;
        const char* calls;
    } cases[] = {
        {CollectingSink::Refusal::Begin, "B"},
        {CollectingSink::Refusal::ThirdStrip, "BAAA"},
        {CollectingSink::Refusal::End, nullptr},
    };
    for (const auto& c : cases) {
        for (unsigned threads : {0u, 4u}) {
            const PictureShape shape{PictureFormat::Png, 500, 2000};
            RowPool pool(threads);
            // The second of two shares holds the odd strips, so its count is StripCount / 2
            // rounded down: of 5 strips it has 1 and 3.
            CollectingSink sink({1, 2}, c.refusal);
            std::atomic<std::uint32_t> rowsComputed{0};
            const RowProducer rows = [&](std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) {
                ++rowsComputed;
                TestRows()(row, first, count, words);
            };
            EXPECT_EQ(StreamPicture(shape, rows, sink, pool, [](std::uint32_t) {}, kTick), StreamResult::SinkFailed);
            const std::string expected = c.calls != nullptr ? c.calls : WholeStream(StripCount(shape) / 2);
            EXPECT_EQ(sink.calls, expected) << threads << " threads";
            // After a refused strip the strips in flight end and none is started after.
            if (c.refusal != CollectingSink::Refusal::End) {
                // When only End refuses, the whole share has been computed by then, about half of
                // the rows, so the bound could not hold and is not checked.
                EXPECT_LT(rowsComputed.load(), shape.height / 2) << threads << " threads";
            }
        }
    }
}

// Random pauses let strips finish out of turn, while emit must still see 0 to 59 in order. With a
// single slot each strip has to be emitted before the next one starts.
TEST(OrderedStrips, HandsStripsOnInOrderWithABoundedNumberInFlight) {
    for (unsigned threads : {0u, 1u, 3u, 8u}) {
        for (unsigned slots : {1u, 2u, 5u}) {
            RowPool pool(threads);
            std::mutex mutex;
            std::vector<std::uint32_t> emitted;
            // UINT32_MAX marks a free slot. compute fills the slot and emit empties it, so a slot
            // handed out again before its strip was emitted is caught.
            std::vector<std::uint32_t> inSlot(slots, UINT32_MAX);
            int started = 0;
            int maxInFlight = 0;
            std::mt19937 random(threads * 10 + slots);
            OrderedStripJob job;
            job.stripCount = 60;
            job.slotCount = slots;
            job.compute = [&](std::uint32_t strip, unsigned slot) {
                unsigned pause = 0;
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    maxInFlight = std::max(maxInFlight, ++started - static_cast<int>(emitted.size()));
                    EXPECT_EQ(inSlot[slot], UINT32_MAX) << "slot " << slot << " still holds a strip";
                    // Drawn under the lock, as the threads share the generator. The sleep itself
                    // comes after the lock is released, or the strips would run one at a time.
                    pause = random() % 300;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(pause));
                std::lock_guard<std::mutex> lock(mutex);
                inSlot[slot] = strip;
            };
            job.emit = [&](std::uint32_t strip, unsigned slot) {
                std::lock_guard<std::mutex> lock(mutex);
                EXPECT_EQ(inSlot[slot], strip);
                inSlot[slot] = UINT32_MAX;
                emitted.push_back(strip);
                return true;
            };
            EXPECT_TRUE(RunOrderedStrips(pool, job, [](std::uint32_t) {}, kTick));
            std::vector<std::uint32_t> expected(60);
            for (std::uint32_t i = 0; i < 60; ++i) expected[i] = i;
            EXPECT_EQ(emitted, expected) << threads << " threads, " << slots << " slots";
            EXPECT_LE(maxInFlight, static_cast<int>(slots)) << threads << " threads";
        }
    }
}

}  // namespace

}  // namespace quorrals

// PNG data beyond zlib's 32-bit counts and the format's chunk size: checksums combined over
// lengths of 4 GiB and more, rows and segments fed to zlib in pieces, and strips split over
// several IDAT chunks. The limits are tested with small pieces, not gigabytes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tests/support/png_reader.h"
#include "picture/picture_strips.h"
#include "picture/png_strip_encoder.h"

namespace quorrals {

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Adler(const Bytes& bytes) {
    return static_cast<std::uint32_t>(adler32(1, bytes.data(), static_cast<uInt>(bytes.size())));
}

// zlib's checksum of the two pieces joined, for seeded pieces of many lengths; and of a piece
// followed by n zero bytes, for n past 2^31 and 2^32, where n zeros leave s1 as it is and add
// n s1 to s2 (their own Adler-32 is (n mod 65521) << 16 | 1).
TEST(PngPieces, AdlerCombinesOverAnyLength) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        Bytes first(random() % 7000), second(random() % 7000);
        for (auto& b : first) b = static_cast<std::uint8_t>(random());
        for (auto& b : second) b = static_cast<std::uint8_t>(random());
        Bytes joined = first;
        joined.insert(joined.end(), second.begin(), second.end());
        ASSERT_EQ(CombineAdler(Adler(first), Adler(second), second.size()), Adler(joined)) << round;
    }
    constexpr std::uint64_t kBase = 65521;
    for (std::uint64_t n : {std::uint64_t{1} << 31, (std::uint64_t{1} << 31) + 5, std::uint64_t{1} << 32,
                            (std::uint64_t{1} << 32) + 12345, std::uint64_t{6} << 30, std::uint64_t{1} << 40}) {
        for (std::uint32_t adler : {1u, 0x12345678u, 0xFFF0FFF0u & 0xFFF0FFF0u, 0x00010001u}) {
            const std::uint64_t s1 = (adler & 0xFFFF) % kBase, s2 = (adler >> 16) % kBase;
            const std::uint32_t expected = static_cast<std::uint32_t>(((s2 + n % kBase * s1) % kBase) << 16 | s1);
            const std::uint32_t zeros = static_cast<std::uint32_t>((n % kBase) << 16 | 1);
            EXPECT_EQ(CombineAdler(adler, zeros, n), expected) << n << " " << adler;
        }
    }
}

// One segment of rows, encoded with zlib taking `piece` bytes at a time.
Bytes EncodeWithPieces(const std::vector<std::vector<std::uint32_t>>& rows, std::size_t piece, PngSegment& segment) {
    const std::uint32_t width = static_cast<std::uint32_t>(rows[0].size());
    PngStripEncoder encoder(piece);
    EXPECT_TRUE(encoder.Prepare(width));
    Bytes out(PngStripEncoder::SegmentBound(width, static_cast<std::uint32_t>(rows.size())));
    EXPECT_TRUE(encoder.Begin(out));
    for (const auto& row : rows) EXPECT_TRUE(encoder.AddRow(row.data()));
    EXPECT_TRUE(encoder.End(true, segment));
    out.resize(segment.deflatedSize);
    return out;
}

Bytes Inflate(const Bytes& deflated) {
    Bytes out;
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    stream.next_in = const_cast<std::uint8_t*>(deflated.data());
    stream.avail_in = static_cast<uInt>(deflated.size());
    int result = Z_OK;
    while (result == Z_OK) {
        std::uint8_t piece[4096];
        stream.next_out = piece;
        stream.avail_out = sizeof piece;
        result = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), piece, piece + (sizeof piece - stream.avail_out));
    }
    EXPECT_EQ(result, Z_STREAM_END);
    inflateEnd(&stream);
    return out;
}

// The same filtered rows come out of zlib whatever the pieces (where output ran out in the
// middle of a flush, zlib may add an empty block; the bytes are then other but say the same).
TEST(PngPieces, RowsAndSegmentsGoThroughZlibInPieces) {
    std::mt19937 random(11);
    for (std::uint32_t width : {1u, 5u, 300u, 20000u}) {
        std::vector<std::vector<std::uint32_t>> rows(6, std::vector<std::uint32_t>(width));
        for (auto& row : rows) {
            for (auto& w : row) w = random() % 3 == 0 ? static_cast<std::uint32_t>(random()) & 0xFFFFFF : 0x102030;
        }
        PngSegment whole, pieces;
        const Bytes expected = Inflate(EncodeWithPieces(rows, kZlibPiece, whole));
        ASSERT_EQ(expected.size(), whole.filteredSize);
        for (std::size_t piece : {1u, 7u, 4096u}) {
            const Bytes encoded = EncodeWithPieces(rows, piece, pieces);
            EXPECT_EQ(encoded.size(), pieces.deflatedSize);
            EXPECT_EQ(Inflate(encoded), expected) << width << " in pieces of " << piece;
            EXPECT_EQ(pieces.filteredAdler, whole.filteredAdler);
        }
    }
}

class Sink : public ByteSink {
public:
    bool Write(std::span<const std::uint8_t> part) override {
        bytes.insert(bytes.end(), part.begin(), part.end());
        return true;
    }
    Bytes bytes;
};

// A picture's file with chunks of at most `largest` bytes.
Bytes PngFile(const PictureShape& shape, std::size_t largest) {
    Sink sink;
    StripFileWriter writer(shape, sink, largest);
    EXPECT_TRUE(writer.Begin());
    StripEncoder encoder(shape);
    EXPECT_TRUE(encoder.Prepare());
    const RowProducer rows = [&](std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) {
        for (std::uint32_t k = 0; k < count; ++k) words[k] = ((first + k) * 2654435761u ^ row * 40503u) & 0xFFFFFF;
    };
    for (std::uint32_t strip = 0; strip < StripCount(shape); ++strip) {
        EXPECT_TRUE(encoder.Encode(rows, strip));
        EXPECT_TRUE(writer.Add(encoder.Data()));
    }
    EXPECT_TRUE(writer.End());
    return sink.bytes;
}

TEST(PngPieces, StripsLargerThanAChunkSpanSeveralChunks) {
    const PictureShape shape{PictureFormat::Png, 97, 300};
    const DecodedPng whole = DecodePng(PngFile(shape, kMaxPngChunk));
    ASSERT_EQ(whole.problem, "");
    for (std::size_t largest : {1u, 2u, 5u, 1000u}) {
        const DecodedPng split = DecodePng(PngFile(shape, largest));
        ASSERT_EQ(split.problem, "") << largest;
        EXPECT_EQ(split.rgb, whole.rgb) << largest;
        EXPECT_GT(split.idatChunks, whole.idatChunks) << largest;
    }
}

}  // namespace

}  // namespace quorrals

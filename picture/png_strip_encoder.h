// PNG pieces written strip by strip: the rows of each strip are filtered and deflated on their own,
// as one segment of raw deflate data that ends on a byte boundary (a sync flush; the last strip ends
// the stream), so that segments made in parallel join into one zlib stream in file order.
//
// Filters: each row with a row above it in its strip is filtered with Paeth; the first row of a
// strip with Sub, since the row above it belongs to another strip. On our pictures Paeth alone makes
// smaller files than choosing each row's filter by the least sum of absolute values, and costs less
// than the choice (docs/design/streaming-and-files.md). The filters depend on the picture's shape
// alone, never on the number of threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quorrals {

// The most zlib is given or asked for in one call.
inline constexpr std::size_t kZlibPiece = std::size_t{1} << 30;

// Every segment is deflated with runs only (zlib's Z_RLE), which keeps up with the loop: on our
// pictures, with their long runs of one colour after filtering, it makes files a little larger
// than zlib's default level in a fraction of the time (docs/design/streaming-and-files.md).
inline constexpr int kPngCompressionLevel = 1;

// The signature and the IHDR chunk of an 8-bit RGB picture, not interlaced.
std::vector<std::uint8_t> PngHead(std::uint32_t width, std::uint32_t height);
// The IEND chunk.
std::array<std::uint8_t, 12> PngTail();
// The two bytes that open the zlib stream of the IDAT data (32 KiB window, fastest level).
std::array<std::uint8_t, 2> ZlibStreamHeader();

// What one strip's segment holds: its length, and the Adler-32 and length of its filtered rows,
// which the stream's checksum is made of.
struct PngSegment {
    std::size_t deflatedSize = 0;
    std::uint32_t filteredAdler = 1;
    std::size_t filteredSize = 0;
};

// Filters and deflates the rows of strip after strip, one row at a time, so that only a row or
// two of pixels and zlib's window are held; one encoder per thread, the segments go to memory the
// caller gives.
class PngStripEncoder {
public:
    // zlib takes and gives at most `zlibPiece` bytes a call (its counts are 32-bit): rows and
    // segments of any length go through in pieces.
    explicit PngStripEncoder(std::size_t zlibPiece = kZlibPiece);
    ~PngStripEncoder();
    PngStripEncoder(const PngStripEncoder&) = delete;
    PngStripEncoder& operator=(const PngStripEncoder&) = delete;

    // Bytes of memory an encoder of rows of this width works in: its rows and zlib's state.
    static std::size_t MemoryBytes(std::uint32_t width);
    // Makes room for rows of this width in `memory` (MemoryBytes(width) bytes, aligned as new
    // aligns them, that outlive the encoder) or, given none, in memory of its own; false when
    // memory ran out.
    bool Prepare(std::uint32_t width, std::uint8_t* memory = nullptr);

    // Bytes a segment of this many rows of this width can take at most.
    static std::size_t SegmentBound(std::uint32_t width, std::uint32_t rows);

    // Starts a segment written to `output` (at least SegmentBound bytes); false when zlib failed.
    bool Begin(std::span<std::uint8_t> output);
    // Filters and deflates the next row, `width` words 0x00RRGGBB, the top row first.
    bool AddRow(const std::uint32_t* words);
    // The same for `count` pixels of a row too long for one segment, filtered with Sub: at the
    // row's start `words` holds them with the filter type before them; elsewhere words[0] is the
    // pixel to their left, which is filtered against but not written. count + 1 words at most
    // the width Prepare had.
    bool AddRowPiece(const std::uint32_t* words, std::uint32_t count, bool rowStart);
    // Ends the segment; `last` ends the stream. False when zlib failed (then the output is not
    // to be used).
    bool End(bool last, PngSegment& segment);

private:
    bool Deflate(const std::uint8_t* bytes, std::size_t size, int flush);
    // Filtered bytes into the segment: the checksum, the count, and zlib.
    bool Feed(const std::uint8_t* bytes, std::size_t size);
    void FilterRow(const std::uint32_t* words, std::uint8_t* target);

    // Declared before the deflater, which lives in it with zlib's state.
    std::unique_ptr<std::uint8_t[]> ownMemory;
    struct Deflater;
    // Ends the deflater in place, leaving its memory to its owner.
    struct EndDeflater {
        void operator()(Deflater* deflater) const;
    };
    std::unique_ptr<Deflater, EndDeflater> deflater;
    std::uint32_t width = 0;
    std::size_t rowBytes = 0;
    // The current and the previous row as RGB bytes.
    std::uint8_t* rgb = nullptr;
    std::uint8_t* rgbAbove = nullptr;
    // The filter type and the filtered bytes of the current row.
    std::uint8_t* filtered = nullptr;
    std::size_t zlibPiece;
    std::size_t outputCapacity = 0;
    // Room left in the segment's output beyond what zlib was last given.
    std::size_t outputLeft = 0;
    std::size_t rowsInSegment = 0;
    // Filtered bytes given to zlib since the segment began or zlib's window last started over.
    std::size_t bytesSinceFlush = 0;
    std::uint32_t adler = 1;
    std::size_t filteredSize = 0;
};

// The Adler-32 of two pieces joined, from theirs and the second one's length, which may exceed 4 GiB.
std::uint32_t CombineAdler(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength);

// The CRC-32 of a PNG chunk's type and data, continued over more data.
std::uint32_t ContinueCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes);

// A 32-bit value big-endian, as PNG stores it.
std::array<std::uint8_t, 4> BigEndian(std::uint32_t value);

}  // namespace quorrals

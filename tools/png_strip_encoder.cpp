/*
 * Turns rows of colour words into separately compressed segments of one PNG pixel stream, and
 * supplies the framing pieces around them. Prepare allocates everything once; each Encode then
 * filters its rows, takes the Adler-32 of the filtered bytes and deflates them from a fresh state.
 * No segment depends on the rows or the compression history of another, so they can be made in any
 * order and joined afterwards. The joined stream needs ZlibStreamHeader in front and the checksums
 * merged with CombineAdler at its end.
 */
#include "tools/png_strip_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int kFilterTypes = 5;
// Sync-flush marker and the bits of a last block beyond what deflateBound counts, with room to spare.
constexpr std::size_t kFlushSlack = 64;

// Picks the neighbour nearest to left + above - aboveLeft. With 10, 20 and 12 the estimate is 18,
// the distances are 8, 2 and 6, and 20 is chosen. Ties go to left, then above; a PNG decoder
// repeats this choice, so the order must not change.
std::uint8_t Paeth(int left, int above, int aboveLeft) {
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft) return static_cast<std::uint8_t>(left);
    return static_cast<std::uint8_t>(toAbove <= toAboveLeft ? above : aboveLeft);
}

// Writes the bytes filtered with the predictor; returns their sum of absolute values as signed
// bytes. One loop per filter type, with the predictor inlined, so that no byte pays for a choice.
template <typename Predictor>
std::uint64_t ApplyFilter(const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
                          std::uint8_t* target, Predictor predict) {
    constexpr std::size_t kPixel = 3;
    std::uint64_t cost = 0;
    const auto put = [&](std::size_t i, int left, int upLeft) {
        // The difference wraps modulo 256 and the decoder's addition wraps back. A byte 5
        // predicted as 10 is stored as 251 and costs 5, its distance from zero as a signed byte.
        const std::uint8_t value = static_cast<std::uint8_t>(row[i] - predict(left, above[i], upLeft));
        target[i] = value;
        cost += value < 128 ? value : 256 - value;
    };
    // The first pixel has nothing to its left.
    for (std::size_t i = 0; i < kPixel && i < size; ++i) put(i, 0, 0);
    for (std::size_t i = kPixel; i < size; ++i) put(i, row[i - kPixel], above[i - kPixel]);
    return cost;
}

// The numbers are PNG's own filter types, since FilterRow writes the chosen one into the file; the
// default case stands for 4.
std::uint64_t ApplyFilterType(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
                              std::uint8_t* target) {
    switch (type) {
        case 0:
            return ApplyFilter(row, above, size, target, [](int, int, int) { return 0; });
        case 1:
            return ApplyFilter(row, above, size, target, [](int left, int, int) { return left; });
        case 2:
            return ApplyFilter(row, above, size, target, [](int, int up, int) { return up; });
        case 3:
            // The sum is taken in int, so it does not wrap at 256 before it is halved.
            return ApplyFilter(row, above, size, target, [](int left, int up, int) { return (left + up) / 2; });
        default:
            return ApplyFilter(row, above, size, target,
                               [](int left, int up, int upLeft) { return int{Paeth(left, up, upLeft)}; });
    }
}

// Appends a whole chunk: length, type, data and CRC, of which all but the data take 12 bytes. The
// length counts the data alone, while the CRC covers type and data. The data must not lie inside
// `bytes`, because the resize may move them.
void PutChunk(std::vector<std::uint8_t>& bytes, const char* type, std::span<const std::uint8_t> data) {
    const std::size_t at = bytes.size();
    bytes.resize(at + 12 + data.size());
    std::uint8_t* chunk = bytes.data() + at;
    const auto length = BigEndian(static_cast<std::uint32_t>(data.size()));
    std::memcpy(chunk, length.data(), 4);
    std::memcpy(chunk + 4, type, 4);
    if (!data.empty()) std::memcpy(chunk + 8, data.data(), data.size());
    const auto crc = BigEndian(ContinueCrc(0, {chunk + 4, 4 + data.size()}));
    std::memcpy(chunk + 8 + data.size(), crc.data(), 4);
}

// Returns null instead of throwing when memory runs out, and leaves the elements uninitialised.
template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

// Most significant byte first, as PNG stores its numbers: 640 becomes 0, 0, 2, 128.
std::array<std::uint8_t, 4> BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// Start with 0 and pass each result on to the next call; the pieces then give the CRC of the
// joined bytes.
std::uint32_t ContinueCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // zlib takes a null buffer as a request for the initial value.
    if (bytes.empty()) return crc;
    return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Gives the checksum of two joined pieces without reading them again. Each must have been started
// at 1, as Encode does, and the length is that of the second piece before compression.
std::uint32_t CombineAdler(std::uint32_t first, std::uint32_t second, std::size_t secondLength) {
    return static_cast<std::uint32_t>(adler32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

std::vector<std::uint8_t> PngHead(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Width, height, bit depth 8, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
    std::array<std::uint8_t, 13> header{};
    const auto w = BigEndian(width);
    const auto h = BigEndian(height);
    std::copy(w.begin(), w.end(), header.begin());
    std::copy(h.begin(), h.end(), header.begin() + 4);
    header[8] = 8;
    header[9] = 2;
    PutChunk(bytes, "IHDR", header);
    return bytes;
}

// An empty chunk is exactly 12 bytes, which fills the array.
std::array<std::uint8_t, 12> PngTail() {
    std::vector<std::uint8_t> bytes;
    PutChunk(bytes, "IEND", {});
    std::array<std::uint8_t, 12> tail{};
    for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = bytes[i];
    return tail;
}

// 0x78 * 256 + 1 is 30721, or 31 * 991. The window declared here must be no smaller than the one
// Prepare gives to deflate.
std::array<std::uint8_t, 2> ZlibStreamHeader() {
    // CMF: deflate with a 32 KiB window; FLG: the fastest level, no dictionary, check bits so that
    // CMF * 256 + FLG is a multiple of 31.
    return {0x78, 0x01};
}

struct PngStripEncoder::Deflater {
    z_stream stream{};
    // Set only after deflateInit2 succeeds, so that the destructor never ends a stream that was
    // not set up.
    bool started = false;
    ~Deflater() {
        if (started) deflateEnd(&stream);
    }
};

PngStripEncoder::PngStripEncoder() = default;
PngStripEncoder::~PngStripEncoder() = default;

// Must succeed before Encode is called. maxRows is the most rows that one Encode may get, as the
// buffers are sized for it: width 100 and 10 rows need 301 * 10 = 3010 filtered bytes.
bool PngStripEncoder::Prepare(std::uint32_t pictureWidth, std::uint32_t maxRows) {
    width = pictureWidth;
    rowBytes = std::size_t{3} * width;
    filteredCapacity = (rowBytes + 1) * maxRows;
    deflater.reset(new (std::nothrow) Deflater);
    if (!deflater) return false;
    // Raw deflate: the zlib header and checksum are written once for the whole stream.
    if (deflateInit2(&deflater->stream, kPngCompressionLevel, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) {
        return false;
    }
    deflater->started = true;
    // Asked after deflateInit2 because the bound depends on the stream's settings. Encode calls
    // deflate just once, so the output buffer must hold the whole segment.
    outputCapacity = deflateBound(&deflater->stream, static_cast<uLong>(filteredCapacity)) + kFlushSlack;
    rgb = TryAllocate<std::uint8_t>(rowBytes);
    rgbAbove = TryAllocate<std::uint8_t>(rowBytes);
    candidates = TryAllocate<std::uint8_t>(kFilterTypes * rowBytes);
    filtered = TryAllocate<std::uint8_t>(filteredCapacity);
    output = TryAllocate<std::uint8_t>(outputCapacity);
    return rgb && rgbAbove && candidates && filtered && output;
}

// Chooses a filter for one row and writes its type and filtered bytes to target, rowBytes + 1 in
// all.
void PngStripEncoder::FilterRow(const std::uint32_t* words, bool hasRowAbove, std::uint8_t* target) {
    // The row converted by the last call becomes the row above, so rows must be passed in picture
    // order, without gaps.
    rgb.swap(rgbAbove);
    std::uint8_t* row = rgb.get();
    for (std::uint32_t k = 0; k < width; ++k) {
        row[3 * k] = static_cast<std::uint8_t>(words[k] >> 16);
        row[3 * k + 1] = static_cast<std::uint8_t>(words[k] >> 8);
        row[3 * k + 2] = static_cast<std::uint8_t>(words[k]);
    }
    if (!hasRowAbove) std::fill(rgbAbove.get(), rgbAbove.get() + rowBytes, std::uint8_t{0});
    // The first row of a segment may use only types 0 and 1, which ignore the row above. The
    // decoder would apply the others with the real last row of the preceding segment, not with the
    // zeros used here.
    const int types = hasRowAbove ? kFilterTypes : 2;
    int best = 0;
    std::uint64_t bestCost = 0;
    for (int type = 0; type < types; ++type) {
        const std::uint64_t cost = ApplyFilterType(type, row, rgbAbove.get(), rowBytes, candidates.get() + type * rowBytes);
        // The smallest sum of absolute values wins, as a cheap guess at what compresses best. On a
        // tie the lower type stays.
        if (type == 0 || cost < bestCost) {
            best = type;
            bestCost = cost;
        }
    }
    target[0] = static_cast<std::uint8_t>(best);
    const std::uint8_t* chosen = candidates.get() + best * rowBytes;
    std::copy(chosen, chosen + rowBytes, target + 1);
}

// Takes the rows top first and replaces the previous segment's output. `last` must be true for the
// final segment of the stream and for no other.
bool PngStripEncoder::Encode(std::span<const std::uint32_t* const> rows, bool last) {
    filteredSize = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        FilterRow(rows[r], r > 0, filtered.get() + filteredSize);
        filteredSize += rowBytes + 1;
    }
    adler = static_cast<std::uint32_t>(adler32(1, filtered.get(), static_cast<uInt>(filteredSize)));

    z_stream& stream = deflater->stream;
    // Clears the history but keeps the allocated state, so the output cannot refer back to an
    // earlier segment.
    if (deflateReset(&stream) != Z_OK) return false;
    stream.next_in = filtered.get();
    stream.avail_in = static_cast<uInt>(filteredSize);
    stream.next_out = output.get();
    stream.avail_out = static_cast<uInt>(outputCapacity);
    // A sync flush ends on a byte boundary without closing the stream, so the next segment's bytes
    // can follow directly. Z_FINISH marks the final block instead.
    const int result = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    outputSize = outputCapacity - stream.avail_out;
    // A flush is complete when zlib had output room left; the last segment must end the stream.
    if (last) return result == Z_STREAM_END;
    return result == Z_OK && stream.avail_in == 0 && stream.avail_out > 0;
}

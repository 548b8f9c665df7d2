/*
 * Reads the file once, front to back, and returns at the first problem found, so the order of the
 * tests decides which message a file with several faults gets. Each chunk passes through one small
 * buffer that feeds both its CRC and, for IDAT, an inflater that lives across chunks, because the
 * zlib stream may be split between them anywhere. What the inflater counted is compared with the
 * expected size after IEND.
 */
#include "picture/png_check.h"

#include <zlib.h>

#include <array>
#include <fstream>
#include <vector>

namespace quorrals {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Inflated bytes are counted and thrown away a piece at a time.
constexpr std::size_t kPiece = 1 << 16;

std::uint32_t BigEndian(const std::uint8_t* at) {
    // Each byte is widened before its shift, since a byte of 0x80 or more moved up 24 bits would
    // not fit a signed int. Bytes 00 00 01 02 give 258.
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

class Inflation {
public:
    Inflation() { ready = inflateInit(&stream) == Z_OK; }
    ~Inflation() {
        if (ready) inflateEnd(&stream);
    }
    // zlib's state belongs to this one z_stream; a copy would end it a second time.
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;

    // Feeds the bytes; false once the stream is broken or goes on past its end.
    bool Feed(const std::uint8_t* bytes, std::size_t size) {
        if (!ready || (ended && size > 0)) return false;
        stream.next_in = const_cast<Bytef*>(bytes);
        stream.avail_in = static_cast<uInt>(size);
        // A few input bytes can inflate to far more than one piece, so the output buffer is handed
        // out afresh each round.
        while (stream.avail_in > 0 && !ended) {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            const int result = inflate(&stream, Z_NO_FLUSH);
            inflated += out.size() - stream.avail_out;
            // zlib reports the end only after the stream's Adler-32 has matched.
            if (result == Z_STREAM_END) {
                ended = true;
            } else if (result != Z_OK) {
                return false;
            }
        }
        // Input left over here means the stream ended inside these bytes.
        return stream.avail_in == 0;
    }
    bool Ended() const { return ended; }
    std::uint64_t Inflated() const { return inflated; }

private:
    z_stream stream{};
    std::array<Bytef, kPiece> out{};
    std::uint64_t inflated = 0;
    bool ready = false;
    bool ended = false;
};

}  // namespace

std::string PngPictureProblem(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "it cannot be read";
    std::array<std::uint8_t, 8> signature{};
    if (!in.read(reinterpret_cast<char*>(signature.data()), signature.size()) || signature != kSignature) {
        return "it is not a PNG file";
    }
    Inflation inflation;
    std::vector<std::uint8_t> data;
    bool header = false;
    for (;;) {
        std::uint8_t head[8];
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return "it ends before its last chunk";
        const std::uint32_t length = BigEndian(head);
        if (length > 0x7FFFFFFFu) return "a chunk's length is out of range";
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        uLong crc = crc32(0L, head + 4, 4);
        // Capped at one piece, so a false length cannot demand gigabytes.
        data.resize(length < kPiece ? length : kPiece);
        for (std::uint32_t left = length; left > 0;) {
            const std::uint32_t n = left < kPiece ? left : static_cast<std::uint32_t>(kPiece);
            if (!in.read(reinterpret_cast<char*>(data.data()), n)) return "it ends inside its " + type + " chunk";
            crc = crc32(crc, data.data(), n);
            // Inflated before the chunk's CRC is compared, so damaged data may be reported here
            // first.
            if (type == "IDAT" && (!header || !inflation.Feed(data.data(), n))) return "its picture data are damaged";
            left -= n;
        }
        std::uint8_t stored[4];
        if (!in.read(reinterpret_cast<char*>(stored), 4)) return "it ends inside its " + type + " chunk";
        if (BigEndian(stored) != static_cast<std::uint32_t>(crc)) return "the CRC of its " + type + " chunk is wrong";
        if (type == "IHDR") {
            // Width, height, bit depth 8, colour type 2 (RGB), deflate, adaptive filters, no interlace.
            if (length != 13 || header) return "its header is malformed";
            if (BigEndian(data.data()) != width || BigEndian(data.data() + 4) != height) {
                return "it is " + std::to_string(BigEndian(data.data())) + "x" + std::to_string(BigEndian(data.data() + 4)) +
                       ", not " + std::to_string(width) + "x" + std::to_string(height);
            }
            if (data[8] != 8 || data[9] != 2 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return "it is not an 8-bit RGB picture";
            }
            header = true;
        } else if (type == "IEND") {
            break;
        }
    }
    if (in.peek() != std::ifstream::traits_type::eof()) return "bytes follow its end";
    // One filter byte and three per pixel: a 4x2 picture inflates to 13 * 2 = 26 bytes.
    const std::uint64_t rowBytes = 1 + 3 * std::uint64_t{width};
    // Without IHDR or IDAT nothing was fed, so the stream has not ended and the file fails here.
    if (!inflation.Ended() || inflation.Inflated() != rowBytes * height) return "its picture data are incomplete";
    return "";
}

}  // namespace quorrals

// A strict reader of the 8-bit RGB PNG files the renderer writes, for the tests: every chunk's CRC,
// the zlib stream (through zlib, checksum included) and all five row filters are checked; tEXt
// chunks are taken only between the header and the first IDAT chunk.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace quorrals {

// Check problem first: after a failure the other members keep their defaults, whatever had been
// read by then.
struct DecodedPng {
    std::string problem;  // empty when the file is valid
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgb;  // top row first
    // One entry per row, top row first.
    std::vector<std::uint8_t> filterTypes;
    std::size_t idatChunks = 0;
    // The tEXt chunks in file order: keyword and text.
    std::vector<std::pair<std::string, std::string>> texts;
};

// Needs four readable bytes. Each is widened before its shift, as a byte promoted to int could be
// shifted into the sign bit. Bytes 0, 0, 1, 44 give 300.
inline std::uint32_t ReadBigEndian(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c. Ties go to a,
// then b, and the order matters because the encoder must have chosen alike. For 10, 20 and 12 the
// estimate is 18, the distances are 8, 2 and 6, and the result is 20.
inline std::uint8_t PaethPredictor(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

inline DecodedPng Failure(std::string problem) {
    DecodedPng png;
    png.problem = std::move(problem);
    return png;
}

inline DecodedPng DecodePng(const std::vector<std::uint8_t>& file) {
    DecodedPng png;
    const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (file.size() < 8 || !std::equal(signature, signature + 8, file.begin())) return Failure("no PNG signature");
    std::vector<std::uint8_t> zlibData;
    bool ended = false;
    // The position never passes the end of the file, so the unsigned subtractions below cannot
    // wrap.
    for (std::size_t at = 8; !ended;) {
        // Twelve bytes are the length, type and CRC of an empty chunk. A file that stops without
        // IEND also ends up here, with nothing left to read.
        if (file.size() - at < 12) return Failure("truncated chunk at " + std::to_string(at));
        const std::uint32_t length = ReadBigEndian(&file[at]);
        if (file.size() - at - 12 < length) return Failure("chunk longer than the file");
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        const std::uint8_t* data = &file[at + 8];
        // The CRC covers the type and the data but not the length field, hence the start at the
        // type and the four extra bytes.
        if (crc32(0, &file[at + 4], length + 4) != ReadBigEndian(data + length)) return Failure("bad CRC in " + type);
        if (type == "IHDR") {
            // The length is tested first, since it guards the reads up to data[12]. Accepted are
            // bit depth 8 and colour type 2 (RGB), with no interlacing.
            if (length != 13 || data[8] != 8 || data[9] != 2 || data[10] || data[11] || data[12]) return Failure("unexpected IHDR");
            png.width = ReadBigEndian(data);
            png.height = ReadBigEndian(data + 4);
        } else if (type == "IDAT") {
            // The chunks form one zlib stream that may be cut at any byte, so it is inflated only
            // after all are joined.
            zlibData.insert(zlibData.end(), data, data + length);
            ++png.idatChunks;
        } else if (type == "tEXt") {
            // A width of zero stands for a header not yet seen.
            if (png.width == 0 || png.idatChunks > 0) return Failure("tEXt outside the header's place");
            const std::string entry(data, data + length);
            const std::size_t nul = entry.find('\0');
            if (nul == std::string::npos) return Failure("tEXt without a keyword");
            png.texts.emplace_back(entry.substr(0, nul), entry.substr(nul + 1));
        } else if (type == "IEND") {
            ended = true;
        } else {
            return Failure("unexpected chunk " + type);
        }
        at += 12 + length;
        if (ended && at != file.size()) return Failure("bytes after IEND");
    }
    // Each row is a filter byte and three bytes per pixel: 901 for a width of 300.
    const std::size_t stride = std::size_t{3} * png.width + 1;
    // The spare byte exposes a stream that is too long: one extra byte inflates but fails the size
    // comparison, and more makes uncompress fail.
    std::vector<std::uint8_t> raw(stride * png.height + 1);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, zlibData.data(), static_cast<uLong>(zlibData.size())) != Z_OK) {
        return Failure("the zlib stream does not inflate");
    }
    if (rawSize != stride * png.height) return Failure("wrong amount of pixel data");
    png.rgb.assign(stride * png.height - png.height, 0);
    const std::size_t rowBytes = stride - 1;
    for (std::uint32_t r = 0; r < png.height; ++r) {
        const std::uint8_t type = raw[r * stride];
        png.filterTypes.push_back(type);
        const std::uint8_t* in = &raw[r * stride + 1];
        std::uint8_t* out = &png.rgb[r * rowBytes];
        // Points into the output, so the row above must already be decoded; rows have to be
        // handled from the top down.
        const std::uint8_t* up = r > 0 ? out - rowBytes : nullptr;
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // Three bytes back is the same channel of the pixel to the left. Neighbours outside
            // the picture count as zero.
            const int a = i >= 3 ? out[i - 3] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= 3 ? up[i - 3] : 0;
            int predicted = 0;
            switch (type) {
                case 0: break;
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: predicted = PaethPredictor(a, b, c); break;
                default: return Failure("unknown filter type " + std::to_string(type));
            }
            // The sum is kept modulo 256, as the filters require: 200 plus a prediction of 100
            // gives 44.
            out[i] = static_cast<std::uint8_t>(in[i] + predicted);
        }
    }
    return png;
}

}  // namespace quorrals

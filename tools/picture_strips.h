// A picture file cut into strips of rows: each strip is computed and encoded on its own (the
// colour words of a BMP, or filtered and deflated rows of a PNG), and the strips, joined in order
// inside the file's framing, make the file. The cut depends on the picture's shape alone, so the
// file is the same however many threads or processes make its strips.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "tools/byte_sink.h"
#include "tools/picture_file.h"
#include "tools/png_strip_encoder.h"

// Fills `words` with the `width` colour words 0x00RRGGBB of row `row` (row 0 is the bottom of the
// picture). Called from several threads at once for different rows.
using RowProducer = std::function<void(std::uint32_t row, std::uint32_t* words)>;

struct PictureShape {
    PictureFormat format = PictureFormat::Bmp;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Rows in one strip (about 256 KiB of file data, and at most a 64th of the picture), and the number
// of strips.
std::uint32_t StripRows(const PictureShape& shape);
std::uint32_t StripCount(const PictureShape& shape);

// What one strip adds to the file. For a PNG also the Adler-32 and the length of its filtered
// rows, which the stream's checksum is made of.
struct StripData {
    std::span<const std::uint8_t> bytes;
    std::uint32_t filteredAdler = 1;
    std::uint64_t filteredSize = 0;
};

// Computes and encodes strips of one shape; one per thread, reused strip after strip.
class StripEncoder {
public:
    explicit StripEncoder(const PictureShape& shape);
    // Makes room for the largest strip; false when memory ran out.
    bool Prepare();
    // Computes and encodes the strip; false when the encoder failed.
    bool Encode(const RowProducer& rows, std::uint32_t strip);
    StripData Data() const;

private:
    PictureShape shape;
    std::uint32_t stripRows;
    std::uint32_t rowCount = 0;
    std::unique_ptr<std::uint32_t[]> words;
    std::unique_ptr<const std::uint32_t*[]> rowStarts;
    PngStripEncoder png;
};

// The file around the strips: the BMP header, or the PNG signature, header, one IDAT chunk per strip
// (the first opening the zlib stream, the last closing it with the checksum) and the end chunk.
class StripFileWriter {
public:
    StripFileWriter(const PictureShape& shape, ByteSink& sink);
    bool Begin();
    // The strips in order, 0 first.
    bool Add(const StripData& strip);
    bool End();

private:
    PictureShape shape;
    ByteSink& sink;
    std::uint32_t stripCount;
    std::uint32_t added = 0;
    std::uint32_t adler = 1;
};

// A picture file cut into strips of rows: each strip is computed and encoded on its own (the
// colour words of a BMP, or filtered and deflated rows of a PNG), and the strips, joined in order
// inside the file's framing, make the file. The cut depends on the picture's shape alone, so the
// file is the same however many threads or processes make its strips.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "picture/byte_sink.h"
#include "picture/picture_file.h"
#include "picture/png_strip_encoder.h"
#include "picture/png_text.h"

namespace quorrals {

// Fills `words` with the colour words 0x00RRGGBB of pixels first .. first + count - 1 of row `row`
// (row 0 is the bottom of the picture). Called from several threads at once for different rows.
using RowProducer = std::function<void(std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words)>;

struct PictureShape {
    PictureShape() = default;
    PictureShape(PictureFormat format, std::uint32_t width, std::uint32_t height, std::vector<PngText> texts = {})
        : format(format), width(width), height(height), texts(std::move(texts)) {}

    PictureFormat format = PictureFormat::Bmp;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // The text chunks of a PNG, written after its header; a BMP has none.
    std::vector<PngText> texts;
};

// How a picture is cut into strips of about 256 KiB of file data: bands of whole rows (at most a
// 64th of the picture each), or, where one row alone holds more than that, pieces of one row, so
// that the memory of a strip and a thread's workspace stays the same for every shape and a long
// thin picture is shared out over the threads too. Strips are numbered in file order: by band,
// and within a row by piece.
struct StripLayout {
    std::uint32_t rows;        // rows of a strip: 1 where rows are cut
    std::uint32_t pieces;      // pieces of a row: 1 where rows are whole
    std::uint32_t pieceWidth;  // pixels of a piece (the last one of a row may be narrower): the width where rows are whole
};
StripLayout LayoutOf(const PictureShape& shape);

// Rows in one strip, and the number of strips.
std::uint32_t StripRows(const PictureShape& shape);
std::uint32_t StripCount(const PictureShape& shape);

// What one strip adds to the file. For a PNG also the Adler-32 and the length of its filtered
// rows, which the stream's checksum is made of.
struct StripData {
    std::span<const std::uint8_t> bytes;
    std::uint32_t filteredAdler = 1;
    std::uint64_t filteredSize = 0;
};

// What computing and encoding a strip needs besides the strip's own bytes: a row of colour words
// and the PNG encoder. One per thread, lent to strip after strip.
class StripWorkspace {
public:
    // memory: MemoryBytes(shape) bytes, aligned as new aligns them, that outlive the workspace;
    // given none, it allocates its own.
    explicit StripWorkspace(const PictureShape& shape, std::uint8_t* memory = nullptr);
    static std::size_t MemoryBytes(const PictureShape& shape);
    // Makes room for the rows, once; false when memory ran out.
    bool Prepare();

private:
    friend class StripEncoder;
    PictureShape shape;
    std::uint8_t* memory;
    bool prepared = false;
    std::unique_ptr<std::uint8_t[]> ownMemory;
    std::uint32_t* words = nullptr;
    PngStripEncoder png;
};

// The bytes of one strip at a time of one shape: one per strip in flight, reused strip after
// strip.
class StripEncoder {
public:
    explicit StripEncoder(const PictureShape& shape);
    // The 32-bit words of memory the largest strip of this shape takes: whole cache lines.
    static std::size_t MemoryWords(const PictureShape& shape);
    // Makes room for the largest strip, and a workspace of its own for the Encode that takes
    // none; false when memory ran out.
    bool Prepare();
    // Keeps the strips in `memory`, MemoryWords(shape) words that outlive this encoder.
    void PrepareIn(std::uint32_t* memory);
    // Computes and encodes the strip; false when the encoder failed.
    bool Encode(const RowProducer& rows, std::uint32_t strip);
    bool Encode(const RowProducer& rows, std::uint32_t strip, StripWorkspace& workspace);
    StripData Data() const;

private:
    bool EncodePiece(const RowProducer& rows, std::uint32_t strip, StripWorkspace& workspace);

    PictureShape shape;
    StripLayout layout;
    std::uint32_t stripRows;
    std::uint32_t rowCount = 0;
    std::uint32_t pixelCount = 0;  // of a BMP strip
    // A BMP strip's words as they go in the file, or a PNG strip's segment.
    std::uint32_t* words = nullptr;
    std::unique_ptr<std::uint32_t[]> ownWords;
    PngSegment png;
    std::unique_ptr<StripWorkspace> ownWorkspace;
};

// The most data a PNG chunk may hold.
inline constexpr std::size_t kMaxPngChunk = 0x7FFFFFFF;

// The file around the strips: the BMP header, or the PNG signature, header, the shape's text
// chunks, IDAT chunks for each
// strip (one, or as many of at most largestChunk bytes as its data needs; the first opening the
// zlib stream, the last closing it with the checksum) and the end chunk.
class StripFileWriter {
public:
    StripFileWriter(const PictureShape& shape, ByteSink& sink, std::size_t largestChunk = kMaxPngChunk);
    bool Begin();
    // The strips in order, 0 first.
    bool Add(const StripData& strip);
    bool End();

private:
    PictureShape shape;
    ByteSink& sink;
    std::uint32_t stripCount;
    std::size_t maxChunk;
    std::uint32_t added = 0;
    std::uint32_t adler = 1;
};

}  // namespace quorrals

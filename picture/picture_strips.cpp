/*
 * Cuts a picture into strips, encodes each on its own and writes them inside the framing of a BMP
 * or PNG file. The strip count, the buffer sizes and the row arithmetic are all derived from
 * LayoutOf, so they agree with one another. An encoder needs Prepare or PrepareIn before Encode,
 * and Data then views the encoder's buffer until the next Encode overwrites it. The writer expects
 * Begin, the strips in file order, then End, and carries the PNG checksum from strip to strip.
 */
#include "picture/picture_strips.h"

#include <algorithm>
#include <new>

#include "picture/bitmap_header.h"

namespace quorrals {

namespace {

// Bytes of file data a strip aims at: large enough that the threads rarely meet, small enough
// that a few strips per thread stay far below the memory of one picture.
constexpr std::size_t kStripBytes = std::size_t{256} * 1024;
constexpr std::uint32_t kMaxStripRows = 256;
// Strips a picture is cut into at least, where it has the rows: slow rows of a small picture are
// then shared out over many threads (or MPI ranks) too.
constexpr std::uint32_t kMinStrips = 64;

// The elements stay uninitialised, and a failed allocation gives an empty pointer instead of an
// exception; the Prepare methods turn that into false.
template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

namespace {

std::size_t PixelBytes(const PictureShape& shape) { return shape.format == PictureFormat::Bmp ? 4 : 3; }

}  // namespace

StripLayout LayoutOf(const PictureShape& shape) {
    // Each PNG row is preceded by one filter byte, and its size here is the size before deflating.
    const std::size_t rowBytes = PixelBytes(shape) * shape.width + (shape.format == PictureFormat::Png ? 1 : 0);
    if (rowBytes > kStripBytes) {
        const std::uint32_t pieceWidth = static_cast<std::uint32_t>(kStripBytes / PixelBytes(shape));
        // A BMP 100000 pixels wide has rows of 400000 bytes: pieces of 65536 pixels, so two per
        // row, the second 34464 wide. Adding the remainder test to the quotient rounds up without
        // a sum that could wrap.
        return {1, shape.width / pieceWidth + (shape.width % pieceWidth != 0), pieceWidth};
    }
    const std::size_t rowsForBytes = std::clamp<std::size_t>(kStripBytes / rowBytes, 1, kMaxStripRows);
    // The smaller of the two limits wins. A 1920x1080 BMP could hold 34 rows in a strip by bytes,
    // but (1080 + 63) / 64 gives 17, hence 64 strips, the last of 9 rows. The lower bound of 1
    // keeps the row count, by which StripCount divides, from being 0 for a height of 0.
    const std::size_t rowsForCount = std::max<std::size_t>((std::size_t{shape.height} + kMinStrips - 1) / kMinStrips, 1);
    return {static_cast<std::uint32_t>(std::min(rowsForBytes, rowsForCount)), 1, shape.width};
}

std::uint32_t StripRows(const PictureShape& shape) { return LayoutOf(shape).rows; }

std::uint32_t StripCount(const PictureShape& shape) {
    const StripLayout layout = LayoutOf(shape);
    const std::uint64_t bands = shape.height / layout.rows + (shape.height % layout.rows != 0);
    const std::uint64_t count = bands * layout.pieces;
    // Many rows times many pieces can pass 32 bits, so the count saturates instead of wrapping to
    // a small number.
    return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(count);
}

StripWorkspace::StripWorkspace(const PictureShape& pictureShape, std::uint8_t* workspaceMemory)
    : shape(pictureShape), memory(workspaceMemory) {}

namespace {

// The row of colour words, then the PNG encoder's memory on a cache line of its own.
std::size_t WordsBytes(std::uint32_t width) { return (std::size_t{4} * width + 63) / 64 * 64; }

}  // namespace

namespace {

// The widest run of pixels a workspace holds: a row, or a piece and the pixel left of it.
std::uint32_t WorkspaceWidth(const PictureShape& shape) {
    const StripLayout layout = LayoutOf(shape);
    return layout.pieces == 1 ? shape.width : layout.pieceWidth + 1;
}

}  // namespace

std::size_t StripWorkspace::MemoryBytes(const PictureShape& shape) {
    // A BMP strip is computed straight into its own bytes.
    if (shape.format == PictureFormat::Bmp) return 0;
    // Prepare puts the encoder's memory at this same WordsBytes offset, so the two must change
    // together.
    return WordsBytes(WorkspaceWidth(shape)) + PngStripEncoder::MemoryBytes(WorkspaceWidth(shape));
}

// Repeated calls return at once, since a workspace is lent to many strips. The flag is set only on
// success, so a call after a failure tries again and reuses memory already obtained. A BMP
// workspace keeps words null.
bool StripWorkspace::Prepare() {
    if (prepared) return true;
    if (shape.format == PictureFormat::Png) {
        if (memory == nullptr) {
            ownMemory = TryAllocate<std::uint8_t>(MemoryBytes(shape));
            memory = ownMemory.get();
            if (memory == nullptr) return false;
        }
        words = reinterpret_cast<std::uint32_t*>(memory);
        if (!png.Prepare(WorkspaceWidth(shape), memory + WordsBytes(WorkspaceWidth(shape)))) return false;
    }
    prepared = true;
    return true;
}

StripEncoder::StripEncoder(const PictureShape& pictureShape)
    : shape(pictureShape), layout(LayoutOf(pictureShape)), stripRows(layout.rows) {}

// The PNG bound is in bytes and is rounded up to words first; then the total is rounded up to 16
// words, so 17 become 32. Buffers laid end to end thus start whole multiples of 64 bytes apart.
std::size_t StripEncoder::MemoryWords(const PictureShape& shape) {
    constexpr std::size_t kLineWords = 16;
    const StripLayout layout = LayoutOf(shape);
    const std::size_t wordCount = shape.format == PictureFormat::Bmp
                                      ? std::size_t{layout.pieceWidth} * layout.rows
                                      : (PngStripEncoder::SegmentBound(layout.pieceWidth, layout.rows) + 3) / 4;
    return (wordCount + kLineWords - 1) / kLineWords * kLineWords;
}

bool StripEncoder::Prepare() {
    ownWorkspace.reset(new (std::nothrow) StripWorkspace(shape));
    if (!ownWorkspace || !ownWorkspace->Prepare()) return false;
    ownWords = TryAllocate<std::uint32_t>(MemoryWords(shape));
    words = ownWords.get();
    return words != nullptr;
}

// This creates no workspace, so afterwards use the Encode that is given one; the other
// dereferences ownWorkspace, which only Prepare fills.
void StripEncoder::PrepareIn(std::uint32_t* memory) { words = memory; }

bool StripEncoder::Encode(const RowProducer& rows, std::uint32_t strip) {
    return Encode(rows, strip, *ownWorkspace);
}

bool StripEncoder::Encode(const RowProducer& rows, std::uint32_t strip, StripWorkspace& workspace) {
    if (layout.pieces > 1) return EncodePiece(rows, strip, workspace);
    // Counted in file order, so from the bottom row for a BMP and from the top row for a PNG. With
    // 1080 rows in strips of 17, strip 63 starts at 1071 and has the remaining 9.
    const std::uint32_t first = strip * stripRows;
    rowCount = std::min(stripRows, shape.height - first);
    if (shape.format == PictureFormat::Bmp) {
        // A BMP stores the bottom row first, which is row 0.
        for (std::uint32_t r = 0; r < rowCount; ++r) {
            // Rows lie back to back because four-byte pixels need none of the padding that BMP
            // rows otherwise get.
            rows(first + r, 0, shape.width, words + std::size_t{r} * shape.width);
        }
        pixelCount = rowCount * shape.width;
        return true;
    }
    // A PNG stores the top row first.
    PngStripEncoder& encoder = workspace.png;
    if (!encoder.Begin({reinterpret_cast<std::uint8_t*>(words), 4 * MemoryWords(shape)})) return false;
    for (std::uint32_t r = 0; r < rowCount; ++r) {
        // Producers number rows from the bottom: in a picture 1080 high, the first row of strip 0
        // is row 1079.
        rows(shape.height - 1 - (first + r), 0, shape.width, workspace.words);
        if (!encoder.AddRow(workspace.words)) return false;
    }
    // The sum reaches the height only in the last strip, which tells the encoder to finish the
    // stream. End also fills in png, from which Data takes its size and checksum.
    return encoder.End(first + rowCount == shape.height, png);
}

bool StripEncoder::EncodePiece(const RowProducer& rows, std::uint32_t strip, StripWorkspace& workspace) {
    // A band is a single row here. With two pieces to a row, strip 5 is piece 1 of band 2.
    const std::uint32_t band = strip / layout.pieces;
    const std::uint32_t piece = strip % layout.pieces;
    const std::uint32_t firstPixel = piece * layout.pieceWidth;
    const std::uint32_t count = std::min(layout.pieceWidth, shape.width - firstPixel);
    rowCount = 1;
    if (shape.format == PictureFormat::Bmp) {
        rows(band, firstPixel, count, words);
        pixelCount = count;
        return true;
    }
    const std::uint32_t row = shape.height - 1 - band;
    const bool rowStart = piece == 0;
    // PNG filters predict from the pixel to the left, so a piece inside a row fetches that one
    // too, ahead of its own. In a row of 100000 pixels, piece 1 starts at 87381 with 12619 pixels
    // and asks for 12620 from 87380. The count given to AddRowPiece leaves the neighbour out.
    rows(row, rowStart ? 0 : firstPixel - 1, rowStart ? count : count + 1, workspace.words);
    PngStripEncoder& encoder = workspace.png;
    if (!encoder.Begin({reinterpret_cast<std::uint8_t*>(words), 4 * MemoryWords(shape)})) return false;
    if (!encoder.AddRowPiece(workspace.words, count, rowStart)) return false;
    return encoder.End(strip + 1 == StripCount(shape), png);
}

StripData StripEncoder::Data() const {
    if (shape.format == PictureFormat::Bmp) {
        return {{reinterpret_cast<const std::uint8_t*>(words), std::size_t{4} * pixelCount}, 1, 0};
    }
    return {{reinterpret_cast<const std::uint8_t*>(words), png.deflatedSize}, png.filteredAdler, png.filteredSize};
}

StripFileWriter::StripFileWriter(const PictureShape& pictureShape, ByteSink& fileSink, std::size_t largestChunk)
    : shape(pictureShape), sink(fileSink), stripCount(StripCount(pictureShape)), maxChunk(largestChunk) {}

bool StripFileWriter::Begin() {
    if (shape.format == PictureFormat::Bmp) return sink.Write(BitmapHeader(shape.width, shape.height));
    if (!sink.Write(PngHead(shape.width, shape.height))) return false;
    for (const PngText& text : shape.texts) {
        if (!sink.Write(PngTextChunk(text))) return false;
    }
    return true;
}

bool StripFileWriter::Add(const StripData& strip) {
    const bool first = added == 0;
    // The count moves on before anything is written, and the checksum goes out only with strip
    // number stripCount, so each strip must be added exactly once.
    const bool last = ++added == stripCount;
    if (shape.format == PictureFormat::Bmp) return sink.Write(strip.bytes);
    // Combining depends on order, and it must precede the checksum bytes below, which include the
    // last strip.
    adler = CombineAdler(adler, strip.filteredAdler, strip.filteredSize);
    const auto zlibHeader = ZlibStreamHeader();
    const auto checksum = BigEndian(adler);
    const std::span<const std::uint8_t> head = first ? std::span<const std::uint8_t>(zlibHeader) : std::span<const std::uint8_t>();
    const std::span<const std::uint8_t> tail = last ? std::span<const std::uint8_t>(checksum) : std::span<const std::uint8_t>();
    // The strip's data in IDAT chunks of at most maxChunk bytes each, the zlib header at the start
    // of the first and the checksum at the end of the last.
    const std::span<const std::uint8_t> parts[3] = {head, strip.bytes, tail};
    std::size_t part = 0;
    std::size_t offset = 0;
    std::size_t left = head.size() + strip.bytes.size() + tail.size();
    // With maxChunk 100, a lone strip of 150 bytes makes 156 with its 2 header and 4 checksum
    // bytes: one chunk holds the header and 98 bytes, the next 52 and the checksum. Part and
    // offset carry over between chunks.
    while (left > 0) {
        const std::size_t chunk = std::min(left, maxChunk);
        const auto length = BigEndian(static_cast<std::uint32_t>(chunk));
        const std::uint8_t type[4] = {'I', 'D', 'A', 'T'};
        if (!sink.Write(length) || !sink.Write(type)) return false;
        // A PNG chunk's CRC covers its type and data but not its length.
        std::uint32_t crc = ContinueCrc(0, type);
        for (std::size_t need = chunk; need > 0;) {
            const std::span<const std::uint8_t> piece =
                parts[part].subspan(offset, std::min(need, parts[part].size() - offset));
            crc = ContinueCrc(crc, piece);
            if (!sink.Write(piece)) return false;
            need -= piece.size();
            offset += piece.size();
            // An empty head also passes here: its piece is empty, need stays as it was, and the
            // next round takes the strip's bytes.
            if (offset == parts[part].size()) {
                ++part;
                offset = 0;
            }
        }
        if (!sink.Write(BigEndian(crc))) return false;
        left -= chunk;
    }
    return true;
}

bool StripFileWriter::End() {
    // A BMP ends with its pixels; its sizes were already in the header.
    if (shape.format == PictureFormat::Bmp) return true;
    return sink.Write(PngTail());
}

}  // namespace quorrals

#include "picture/png_strip_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUORRALS_PNG_SSE2 1
#else
#define QUORRALS_PNG_SSE2 0
#endif

namespace quorrals {

namespace {

constexpr std::size_t kPixelBytes = 3;
// Sync-flush marker and the bits of a last block beyond what deflateBound counts, with room to spare.
constexpr std::size_t kFlushSlack = 64;
// zlib moves its window, and walks its hash tables, every 32 KiB once 64 KiB have gone in since
// the stream began or was last fully flushed; Z_RLE looks back one byte only and needs none of
// that. A full flush before that point (before the lookahead of 262 bytes reaches it) starts the
// window over, for an empty stored block and the end of the current block.
constexpr std::size_t kBytesBeforeSlide = 2 * 32768 - 2 * 262;
// What a full flush adds at most: the empty stored block, and the bits that end the block before.
constexpr std::size_t kFullFlushBytes = 16;
// zlib's largest memory level: a block holds up to 32 Ki symbols, twice the default, so that on
// pictures of fine detail the Huffman trees are built less often.
constexpr int kMemoryLevel = 9;
// What zlib allocates for a raw stream of a 32 KiB window: its state of about 6 KiB, the window
// and the chains of 64 KiB each, and the hash heads and the pending output, which grow with the
// memory level (128 KiB each at level 9).
constexpr std::size_t kZlibStateBytes = std::size_t{16} * 1024 + 2 * std::size_t{64} * 1024 +
                                        (std::size_t{2} << (kMemoryLevel + 7)) + (std::size_t{4} << (kMemoryLevel + 6));
constexpr std::size_t kLineBytes = 64;

// Each piece starts on its own cache line.
constexpr std::size_t RoundUpToLine(std::size_t bytes) { return (bytes + kLineBytes - 1) / kLineBytes * kLineBytes; }

constexpr std::uint8_t kFilterSub = 1;
constexpr std::uint8_t kFilterPaeth = 4;

// The Paeth predictor without branches: whichever of left, above and above-left is nearest to
// left + above - aboveLeft, ties going in that order. The distance of that estimate to left is
// |above - aboveLeft|, to above |left - aboveLeft|, and to above-left
// |(left - aboveLeft) + (above - aboveLeft)|.
inline std::uint8_t Paeth(std::uint8_t left, std::uint8_t above, std::uint8_t aboveLeft) {
    const int toLeft = std::abs(int{above} - aboveLeft);
    const int toAbove = std::abs(int{left} - aboveLeft);
    const int toAboveLeft = std::abs(int{left} + above - 2 * aboveLeft);
    const std::uint8_t notLeft = toAbove <= toAboveLeft ? above : aboveLeft;
    return toLeft <= toAbove && toLeft <= toAboveLeft ? left : notLeft;
}

#if QUORRALS_PNG_SSE2
__m128i Load16(const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }

__m128i Abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Paeth's choice on 16-bit lanes, one a byte: masks of where left wins, and of where above beats
// above-left.
void PaethMasks(__m128i a, __m128i b, __m128i c, __m128i& takeLeft, __m128i& takeAbove) {
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i toLeft = Abs16(bc), toAbove = Abs16(ac), toAboveLeft = Abs16(_mm_add_epi16(bc, ac));
    takeLeft = _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi16(toLeft, toAbove), _mm_cmpgt_epi16(toLeft, toAboveLeft)),
                                _mm_set1_epi16(-1));
    takeAbove = _mm_andnot_si128(_mm_cmpgt_epi16(toAbove, toAboveLeft), _mm_set1_epi16(-1));
}

// Sixteen predictions at once from left a, above b and above-left c.
__m128i PaethOf(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    __m128i leftLow, aboveLow, leftHigh, aboveHigh;
    PaethMasks(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero), leftLow, aboveLow);
    PaethMasks(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero), leftHigh, aboveHigh);
    const __m128i takeLeft = _mm_packs_epi16(leftLow, leftHigh);
    const __m128i takeAbove = _mm_packs_epi16(aboveLow, aboveHigh);
    const __m128i notLeft = _mm_or_si128(_mm_and_si128(takeAbove, b), _mm_andnot_si128(takeAbove, c));
    return _mm_or_si128(_mm_and_si128(takeLeft, a), _mm_andnot_si128(takeLeft, notLeft));
}
#endif

// The row filtered with Paeth. The first pixel has nothing to its left or above-left, so Paeth
// takes the byte above there.
void WritePaeth(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, std::uint8_t* target) {
    std::size_t i = 0;
    for (; i < kPixelBytes && i < size; ++i) target[i] = static_cast<std::uint8_t>(row[i] - above[i]);
#if QUORRALS_PNG_SSE2
    for (; i + 16 <= size; i += 16) {
        const __m128i prediction = PaethOf(Load16(row + i - kPixelBytes), Load16(above + i), Load16(above + i - kPixelBytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_sub_epi8(Load16(row + i), prediction));
    }
#endif
    for (; i < size; ++i) {
        target[i] = static_cast<std::uint8_t>(row[i] - Paeth(row[i - kPixelBytes], above[i], above[i - kPixelBytes]));
    }
}

// The row filtered with Sub: the first pixel as it is.
void WriteSub(const std::uint8_t* row, std::size_t size, std::uint8_t* target) {
    const std::size_t first = std::min(size, kPixelBytes);
    std::copy(row, row + first, target);
    for (std::size_t i = first; i < size; ++i) target[i] = static_cast<std::uint8_t>(row[i] - row[i - kPixelBytes]);
}

// The memory order R, G, B of a word 0x00RRGGBB, in the low three bytes of a native value.
inline std::uint32_t RgbInMemoryOrder(std::uint32_t word) {
    if constexpr (std::endian::native == std::endian::big) return word << 8;
#if defined(__GNUC__)
    return __builtin_bswap32(word) >> 8;
#else
    return (word >> 16 & 0xFFu) | (word & 0xFF00u) | (word & 0xFFu) << 16;
#endif
}

// Each word goes in as four bytes, the fourth overwritten by the next pixel or, for the last one,
// landing in a spare byte after the row.
void WordsToRgb(const std::uint32_t* words, std::uint32_t count, std::uint8_t* rgb) {
    std::uint32_t k = 0;
#if QUORRALS_PNG_SSE2
    // Four pixels at a time: R and B swapped in each word, two words joined into six bytes in each
    // half, the halves stored eight bytes each six apart. The two spare bytes of the second land
    // on the next pixel, so a pixel is always left for the loop below.
    const __m128i low8 = _mm_set1_epi32(0xFF), middle8 = _mm_set1_epi32(0xFF00), high8 = _mm_set1_epi32(0xFF0000);
    const __m128i firstWord = _mm_set1_epi64x(0xFFFFFF), secondWord = _mm_set1_epi64x(0xFFFFFF000000);
    for (; k + 4 < count; k += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + k));
        const __m128i swapped = _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(x, 16), low8), _mm_and_si128(x, middle8)),
                                             _mm_and_si128(_mm_slli_epi32(x, 16), high8));
        const __m128i joined = _mm_or_si128(_mm_and_si128(swapped, firstWord), _mm_and_si128(_mm_srli_epi64(swapped, 8), secondWord));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + kPixelBytes * k), joined);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rgb + kPixelBytes * k + 6), _mm_unpackhi_epi64(joined, joined));
    }
#endif
    for (; k < count; ++k) {
        const std::uint32_t bytes = RgbInMemoryOrder(words[k]);
        std::memcpy(rgb + kPixelBytes * k, &bytes, 4);
    }
}

#if QUORRALS_PNG_SSE2
// Adler-32 sixteen bytes at a time. Over a block of n bytes, s1 grows by their sum and s2 by n
// times the s1 before them plus each byte weighted by the bytes from it to the block's end; per
// lane: the bytes' sums, the running total of the sums of the chunks before, and the weighted
// sums within each chunk. A block of 5552 bytes keeps every lane and total below 2^32 before the
// modulus, as zlib's own loop does.
std::uint32_t ContinueAdler(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size) {
    constexpr std::uint32_t kBase = 65521;
    constexpr std::size_t kChunk = 16;
    constexpr std::size_t kBlock = 5552;
    std::uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= kChunk) {
        const std::size_t chunks = std::min(size, kBlock) / kChunk;
        __m128i sums = zero, sumsBefore = zero, weighted = zero;
        for (std::size_t k = 0; k < chunks; ++k, bytes += kChunk) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(chunk, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(chunk, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(chunk, zero), weightsHigh));
        }
        alignas(16) std::uint32_t lanes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        std::uint64_t sum = 0, before = 0, within = 0;
        for (int i = 0; i < 4; ++i) {
            sum += lanes[0][i];
            before += lanes[1][i];
            within += lanes[2][i];
        }
        const std::uint64_t n = std::uint64_t{kChunk} * chunks;
        s2 = static_cast<std::uint32_t>((s2 + n * s1 + kChunk * before + within) % kBase);
        s1 = static_cast<std::uint32_t>((s1 + sum) % kBase);
        size -= kChunk * chunks;
    }
    for (std::size_t i = 0; i < size; ++i) {
        s1 += bytes[i];
        s2 += s1;
    }
    return (s2 % kBase) << 16 | (s1 % kBase);
}
#else
std::uint32_t ContinueAdler(std::uint32_t adler, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(size - done, kZlibPiece);
        adler = static_cast<std::uint32_t>(adler32(adler, bytes + done, static_cast<uInt>(piece)));
        done += piece;
    }
    return adler;
}
#endif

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

template <typename T>
std::unique_ptr<T[]> TryAllocate(std::size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

std::array<std::uint8_t, 4> BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::uint32_t ContinueCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
    // zlib takes a null buffer as a request for the initial value.
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t piece = std::min(bytes.size() - done, kZlibPiece);
        crc = static_cast<std::uint32_t>(crc32(crc, bytes.data() + done, static_cast<uInt>(piece)));
        done += piece;
    }
    return crc;
}

// zlib's adler32_combine, in 64 bits on every system: its length is a z_off_t, 32 bits on 64-bit
// Windows, and its 64-bit form is declared there only for large-file builds.
std::uint32_t CombineAdler(std::uint32_t first, std::uint32_t second, std::uint64_t secondLength) {
    constexpr std::uint64_t kBase = 65521;
    const std::uint64_t rem = secondLength % kBase;
    std::uint64_t sum1 = first & 0xFFFFu;
    std::uint64_t sum2 = rem * sum1 % kBase;
    sum1 += (second & 0xFFFFu) + kBase - 1;
    sum2 += (first >> 16) + (second >> 16) + kBase - rem;
    return static_cast<std::uint32_t>((sum2 % kBase) << 16 | (sum1 % kBase));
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

std::array<std::uint8_t, 12> PngTail() {
    std::vector<std::uint8_t> bytes;
    PutChunk(bytes, "IEND", {});
    std::array<std::uint8_t, 12> tail{};
    for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = bytes[i];
    return tail;
}

std::array<std::uint8_t, 2> ZlibStreamHeader() {
    // CMF: deflate with a 32 KiB window; FLG: the fastest level, no dictionary, check bits so that
    // CMF * 256 + FLG is a multiple of 31.
    return {0x78, 0x01};
}

// zlib's state lives in the encoder's memory: one piece, allocated by whoever prepares the
// encoder and given back at once, however many threads touched it. What does not fit (another
// zlib may ask for more) comes from the heap.
struct PngStripEncoder::Deflater {
    z_stream stream{};
    bool started = false;
    std::uint8_t* begin = nullptr;
    std::uint8_t* next = nullptr;
    std::uint8_t* end = nullptr;

    Deflater(std::uint8_t* memory, std::size_t size) : begin(memory), next(memory), end(memory + size) {
        stream.zalloc = Allocate;
        stream.zfree = Free;
        stream.opaque = this;
    }
    ~Deflater() {
        if (started) deflateEnd(&stream);
    }
    static voidpf Allocate(voidpf opaque, uInt items, uInt size) {
        Deflater& self = *static_cast<Deflater*>(opaque);
        const std::size_t bytes = RoundUpToLine(std::size_t{items} * size);
        if (static_cast<std::size_t>(self.end - self.next) < bytes) return std::malloc(std::size_t{items} * size);
        std::uint8_t* taken = self.next;
        self.next += bytes;
        return taken;
    }
    static void Free(voidpf opaque, voidpf address) {
        const Deflater& self = *static_cast<const Deflater*>(opaque);
        const auto* at = static_cast<const std::uint8_t*>(address);
        // As integers: whether a pointer from the heap lies before or after the piece is
        // unspecified for the pointers themselves.
        const auto value = reinterpret_cast<std::uintptr_t>(at);
        if (value < reinterpret_cast<std::uintptr_t>(self.begin) || value >= reinterpret_cast<std::uintptr_t>(self.end)) {
            std::free(address);
        }
    }
};

void PngStripEncoder::EndDeflater::operator()(Deflater* ended) const { ended->~Deflater(); }

namespace {

// The deflater itself comes first, so that a thread preparing an encoder allocates nothing.
constexpr std::size_t kDeflaterBytes = RoundUpToLine(sizeof(z_stream) + 64);

}  // namespace

PngStripEncoder::PngStripEncoder(std::size_t piece) : zlibPiece(piece) {}
PngStripEncoder::~PngStripEncoder() = default;

std::size_t PngStripEncoder::MemoryBytes(std::uint32_t width) {
    static_assert(sizeof(Deflater) <= kDeflaterBytes);
    return kDeflaterBytes + kZlibStateBytes + 3 * RoundUpToLine(std::size_t{3} * width + 1);
}

bool PngStripEncoder::Prepare(std::uint32_t pictureWidth, std::uint8_t* memory) {
    // A deflater from an earlier Prepare ends before its memory is reused or freed.
    deflater.reset();
    width = pictureWidth;
    rowBytes = std::size_t{3} * width;
    if (memory == nullptr) {
        ownMemory = TryAllocate<std::uint8_t>(MemoryBytes(width));
        memory = ownMemory.get();
        if (memory == nullptr) return false;
    }
    deflater.reset(new (memory) Deflater(memory + kDeflaterBytes, kZlibStateBytes));
    // Raw deflate: the zlib header and checksum are written once for the whole stream.
    if (deflateInit2(&deflater->stream, kPngCompressionLevel, Z_DEFLATED, -15, kMemoryLevel, Z_RLE) != Z_OK) {
        return false;
    }
    deflater->started = true;
    // One spare byte for the last pixel's four-byte store.
    const std::size_t rowSpace = RoundUpToLine(rowBytes + 1);
    rgb = memory + kDeflaterBytes + kZlibStateBytes;
    rgbAbove = rgb + rowSpace;
    filtered = rgbAbove + rowSpace;
    return true;
}

std::size_t PngStripEncoder::SegmentBound(std::uint32_t width, std::uint32_t rows) {
    // zlib's compressBound for its own stream of default settings, which ours share but for the
    // header and checksum it counts and we leave out; in 64 bits, since its uLong is 32 bits on
    // 64-bit Windows. Then what the full flushes add: one before each row that would pass zlib's
    // window, and one every window's worth within a row longer than that.
    const std::uint64_t n = (std::uint64_t{3} * width + 1) * rows;
    const std::uint64_t bound = n + (n >> 12) + (n >> 14) + (n >> 25) + 13;
    const std::uint64_t flushes = rows + n / kBytesBeforeSlide + 1;
    return static_cast<std::size_t>(bound + kFlushSlack + kFullFlushBytes * flushes);
}

void PngStripEncoder::FilterRow(const std::uint32_t* words, std::uint8_t* target) {
    std::swap(rgb, rgbAbove);
    WordsToRgb(words, width, rgb);
    if (rowsInSegment > 0) {
        target[0] = kFilterPaeth;
        WritePaeth(rgb, rgbAbove, rowBytes, target + 1);
    } else {
        target[0] = kFilterSub;
        WriteSub(rgb, rowBytes, target + 1);
    }
}

bool PngStripEncoder::Begin(std::span<std::uint8_t> output) {
    z_stream& stream = deflater->stream;
    if (deflateReset(&stream) != Z_OK) return false;
    stream.next_out = output.data();
    stream.avail_out = 0;
    outputCapacity = output.size();
    outputLeft = outputCapacity;
    rowsInSegment = 0;
    bytesSinceFlush = 0;
    filteredSize = 0;
    adler = 1;
    return true;
}

bool PngStripEncoder::Deflate(const std::uint8_t* bytes, std::size_t size, int flush) {
    z_stream& stream = deflater->stream;
    stream.next_in = const_cast<std::uint8_t*>(bytes);
    for (;;) {
        // Input and room for output in pieces zlib's 32-bit counts hold; the flush goes with the
        // last piece of input.
        const std::size_t in = std::min(size, zlibPiece);
        stream.avail_in = static_cast<uInt>(in);
        if (stream.avail_out == 0) {
            // Never less than a flush marker needs, or each flush call would only add another.
            const std::size_t room = std::min(outputLeft, std::max(zlibPiece, kFlushSlack));
            stream.avail_out = static_cast<uInt>(room);
            outputLeft -= room;
        }
        const int mode = in == size ? flush : Z_NO_FLUSH;
        const int result = deflate(&stream, mode);
        size -= in - stream.avail_in;
        if (result == Z_STREAM_ERROR) return false;
        if (mode == Z_FINISH && result == Z_STREAM_END) return true;
        if (mode == Z_FINISH && stream.avail_out > 0 && size == 0) return false;
        // zlib has taken all the input while it had room for output: the flush is complete. (Called
        // again after output ran out just at its end, zlib has nothing to do and says Z_BUF_ERROR.)
        if (mode != Z_FINISH && mode == flush && size == 0 && stream.avail_out > 0) {
            return result == Z_OK || result == Z_BUF_ERROR;
        }
        // Out of room with none left to give: the segment does not fit its bound.
        if (stream.avail_out == 0 && outputLeft == 0) return false;
    }
}

bool PngStripEncoder::Feed(const std::uint8_t* bytes, std::size_t size) {
    adler = ContinueAdler(adler, bytes, size);
    filteredSize += size;
    if (bytesSinceFlush > 0 && bytesSinceFlush + size > kBytesBeforeSlide) {
        if (!Deflate(nullptr, 0, Z_FULL_FLUSH)) return false;
        bytesSinceFlush = 0;
    }
    bytesSinceFlush += size;
    return Deflate(bytes, size, Z_NO_FLUSH);
}

bool PngStripEncoder::AddRow(const std::uint32_t* words) {
    std::uint8_t* row = filtered;
    FilterRow(words, row);
    ++rowsInSegment;
    return Feed(row, rowBytes + 1);
}

bool PngStripEncoder::AddRowPiece(const std::uint32_t* words, std::uint32_t count, bool rowStart) {
    // The pixel left of the piece, where there is one, is filtered against and not written.
    const std::uint32_t pixels = count + (rowStart ? 0 : 1);
    WordsToRgb(words, pixels, rgb);
    std::uint8_t* bytes = filtered + 1;
    WriteSub(rgb, kPixelBytes * pixels, bytes);
    if (rowStart) {
        filtered[0] = kFilterSub;
        return Feed(filtered, kPixelBytes * count + 1);
    }
    return Feed(bytes + kPixelBytes, kPixelBytes * count);
}

bool PngStripEncoder::End(bool last, PngSegment& segment) {
    if (!Deflate(nullptr, 0, last ? Z_FINISH : Z_SYNC_FLUSH)) return false;
    segment.deflatedSize = outputCapacity - outputLeft - deflater->stream.avail_out;
    segment.filteredAdler = adler;
    segment.filteredSize = filteredSize;
    return true;
}

}  // namespace quorrals

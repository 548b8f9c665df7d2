/*
 * Chooses a picture format by file name, checks that a size fits it, and turns a buffer into the
 * bytes of a BMP or PNG file. A caller checks with PictureSizeProblem first, because BmpHeader and
 * PngFile do their arithmetic in narrower types and do not check again. The bytes then go to
 * WriteFileReplacing as a list of parts, so a BMP header and the pixel words can be written
 * without being copied together. Problems come back as text, and an empty text means success.
 */
#include "tools/picture_file.h"

#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <system_error>

#include "tools/png_encoder.h"

namespace {

static_assert(std::endian::native == std::endian::little,
              "the BMP pixel data are the colour words as they lie in memory");

constexpr std::uint64_t kBmpMaxFileSize = 0xFFFFFFFFu;
// The encoder keeps its lengths in int and doubles its output buffer as it grows: filtered data
// of at most 2^29 bytes keep every length, compressed or not, far below 2^31.
constexpr std::uint64_t kPngMaxFilteredBytes = std::uint64_t{1} << 29;

// Stores the lowest `bytes` bytes of the value, least significant first: 54 in 4 bytes becomes 54,
// 0, 0, 0.
void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Only the text is folded, so the ending must be given in lower case.
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        // tolower is undefined for negative values, which a plain char above 127 can be; hence the
        // cast.
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i]) return false;
    }
    return true;
}

std::string SizeText(std::uint32_t width, std::uint32_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The temporary file lies in the same folder as the target, so that the final rename stays within
// one file system. The random part keeps runs that write the same path apart.
std::string TemporaryNameBeside(const std::string& path) {
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> digits;
    // A dot, eight hex digits, ".tmp" and the closing zero take 14 of the 16 characters.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(digits(random)));
    return path + suffix;
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

bool WriteParts(std::FILE* file, std::initializer_list<std::span<const std::uint8_t>> parts) {
    for (std::span<const std::uint8_t> part : parts) {
        // An empty part is skipped because its data pointer may be null. A short write ends the
        // loop at once, which leaves errno for the caller to read.
        if (!part.empty() && std::fwrite(part.data(), 1, part.size(), file) != part.size()) return false;
    }
    return true;
}

}  // namespace

bool PictureFormatOfName(std::string_view fileName, PictureFormat& format) {
    // A name must have something before its ending.
    if (fileName.size() <= 4) return false;
    if (EndsWithIgnoringCase(fileName, ".bmp")) {
        format = PictureFormat::Bmp;
        return true;
    }
    if (EndsWithIgnoringCase(fileName, ".png")) {
        format = PictureFormat::Png;
        return true;
    }
    return false;
}

std::string PictureSizeProblem(PictureFormat format, std::uint32_t width, std::uint32_t height) {
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // 32768 x 32768 is refused: its pixels alone take 2^32 bytes, one more than the limit.
    if (format == PictureFormat::Bmp && kBmpHeaderSize + 4 * pixels > kBmpMaxFileSize) {
        return "a " + SizeText(width, height) + " picture does not fit in a BMP file (at most 4 GiB)";
    }
    // Each filtered row is three bytes per pixel plus one for its filter type. 16384 x 16384 gives
    // 49153 * 16384 = 805322752 bytes, above 2^29, and is refused.
    if (format == PictureFormat::Png && (3 * std::uint64_t{width} + 1) * height > kPngMaxFilteredBytes) {
        return "a " + SizeText(width, height) +
               " picture is too large for the PNG encoder (at most 512 MiB of pixel data)";
    }
    return "";
}

std::array<std::uint8_t, kBmpHeaderSize> BmpHeader(std::uint32_t width, std::uint32_t height) {
    // This product is taken in 32 bits, so the size must have passed PictureSizeProblem. 100 x 50
    // gives 20000 here and 20054 as the file size.
    const std::uint32_t imageSize = 4 * width * height;
    // Fields not set below, such as the resolution and the palette counts, stay zero.
    std::array<std::uint8_t, kBmpHeaderSize> header{};
    std::uint8_t* h = header.data();
    h[0] = 'B';
    h[1] = 'M';
    PutLittleEndian(h + 2, static_cast<std::uint32_t>(kBmpHeaderSize) + imageSize, 4);  // bfSize
    PutLittleEndian(h + 10, static_cast<std::uint32_t>(kBmpHeaderSize), 4);              // bfOffBits
    PutLittleEndian(h + 14, 40, 4);                                                       // biSize
    PutLittleEndian(h + 18, width, 4);
    PutLittleEndian(h + 22, height, 4);  // positive: the first row stored is the bottom one
    PutLittleEndian(h + 26, 1, 2);       // biPlanes
    PutLittleEndian(h + 28, 32, 2);      // biBitCount
    PutLittleEndian(h + 30, 0, 4);       // BI_RGB
    PutLittleEndian(h + 34, imageSize, 4);
    return header;
}

// The span only refers to the buffer's words, so the buffer must outlive it.
std::span<const std::uint8_t> WordBytes(const ImageBuffer& buffer) {
    const std::size_t size = std::size_t{4} * buffer.width * buffer.height;
    return {reinterpret_cast<const std::uint8_t*>(buffer.words), size};
}

std::vector<std::uint8_t> PngFile(const ImageBuffer& buffer) {
    const std::size_t width = buffer.width;
    const std::size_t height = buffer.height;
    std::vector<std::uint8_t> rgb(3 * width * height);
    for (std::size_t r = 0; r < height; ++r) {
        // PNG rows run from the top; the buffer's row 0 is the bottom.
        const std::uint32_t* source = buffer.words + (height - 1 - r) * width;
        std::uint8_t* target = rgb.data() + 3 * width * r;
        for (std::size_t k = 0; k < width; ++k) {
            target[3 * k] = static_cast<std::uint8_t>(source[k] >> 16);
            target[3 * k + 1] = static_cast<std::uint8_t>(source[k] >> 8);
            target[3 * k + 2] = static_cast<std::uint8_t>(source[k]);
        }
    }
    int length = 0;
    unsigned char* png = EncodePngRgb(rgb.data(), static_cast<int>(width), static_cast<int>(height), &length);
    if (png == nullptr) return {};
    std::vector<std::uint8_t> file(png, png + length);
    std::free(png);
    return file;
}

std::string WriteFileReplacing(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts) {
    const std::string temporary = TemporaryNameBeside(path);
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return "cannot write '" + path + "': " + ErrorText(errno);
    bool written = WriteParts(file, parts);
    // Saved at once, since fclose may change errno.
    int error = errno;
    // fclose writes out what is still buffered, so a full disk may show only here. If a write had
    // already failed, its error is the one kept.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        std::remove(temporary.c_str());
        return "cannot write '" + path + "': " + ErrorText(error);
    }
    std::error_code renamed;
    // Until this step a file already at path is untouched; the rename replaces it with the
    // finished one.
    std::filesystem::rename(temporary, path, renamed);
    if (renamed) {
        std::remove(temporary.c_str());
        return "cannot replace '" + path + "': " + renamed.message();
    }
    return "";
}

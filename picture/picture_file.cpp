/*
 * Chooses a picture format from the ending of a path, and words the reason when a picture's
 * dimensions exceed what that format can hold. An unknown ending leaves the caller's format
 * untouched.
 */
#include "picture/picture_file.h"

#include <bit>
#include <cctype>

#include "picture/bitmap_header.h"

namespace quorrals {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the BMP pixel data are the colour words as they lie in memory");

constexpr std::uint64_t kBmpMaxFileSize = 0xFFFFFFFFu;

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    if (text.size() < ending.size()) return false;
    std::string_view tail = text.substr(text.size() - ending.size());
    for (std::size_t i = 0; i < ending.size(); ++i) {
        // Only the tail is folded, so the ending must be passed in lower case. The cast matters
        // because tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(tail[i])) != ending[i]) return false;
    }
    return true;
}

}  // namespace

bool PictureFormatOfName(std::string_view path, PictureFormat& format) {
    // The file's own name, after its folders, must have something before its ending.
#if defined(_WIN32)
    const std::size_t cut = path.find_last_of("/\\");
#else
    const std::size_t cut = path.find_last_of('/');
#endif
    const std::string_view fileName = cut == std::string_view::npos ? path : path.substr(cut + 1);
    // Both endings are four characters long, so ".png" alone is refused while "a.png" passes.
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
    // Widened before multiplying: 65536 x 65536 would otherwise wrap to 0.
    const std::uint64_t pixels = std::uint64_t{width} * height;
    // 32768 x 32768 takes 4294967296 + 54 bytes, 55 over the limit, and is refused.
    if (format == PictureFormat::Bmp && kBitmapHeaderSize + 4 * pixels > kBmpMaxFileSize) {
        return "a " + std::to_string(width) + "x" + std::to_string(height) +
               " picture does not fit in a BMP file (at most 4 GiB); a PNG file holds it";
    }
    return "";
}

}  // namespace quorrals

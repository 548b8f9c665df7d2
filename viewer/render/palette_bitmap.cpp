#include "viewer/render/palette_bitmap.h"

#include <algorithm>

#include "engine/palette.h"

namespace {

constexpr std::uint32_t kPaletteWidth = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBitsPerPixel = 32;

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value,
                     std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::vector<std::uint8_t> MakePaletteBitmap() {
    static_assert(std::size(kPalette) == kPaletteWidth);
    std::vector<std::uint8_t> bytes(kPaletteBitmapSize, 0);
    // File header: type "BM", file size, two reserved words, offset of the pixels.
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLittleEndian(bytes, 2, kPaletteBitmapSize, 4);
    PutLittleEndian(bytes, 10, kPaletteBitmapPixelOffset, 4);
    // Information header; one row, so the positive (bottom-up) height changes nothing.
    PutLittleEndian(bytes, 14, kInfoHeaderSize, 4);
    PutLittleEndian(bytes, 18, kPaletteWidth, 4);
    PutLittleEndian(bytes, 22, 1, 4);
    PutLittleEndian(bytes, 26, 1, 2);
    PutLittleEndian(bytes, 28, kBitsPerPixel, 2);
    PutLittleEndian(bytes, 34, kPaletteWidth * 4, 4);
    for (std::uint32_t i = 0; i < kPaletteWidth; ++i) {
        PutLittleEndian(bytes, kPaletteBitmapPixelOffset + 4 * i, kPalette[i], 4);
    }
    return bytes;
}

/*
 * Copies the finished header to the front of a zeroed buffer and writes the twelve palette words
 * behind it, one four-byte pixel each.
 */
#include "viewer/render/palette_bitmap.h"

#include <algorithm>

#include "picture/bitmap_header.h"
#include "engine/palette.h"

namespace quorrals {

namespace {

constexpr std::uint32_t kPaletteWidth = 12;

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    // Lowest byte first: 0x00RRGGBB is stored as BB GG RR 00, whatever the byte order of the host.
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::vector<std::uint8_t> MakePaletteBitmap() {
    static_assert(std::size(kPalette) == kPaletteWidth);
    static_assert(kBitmapHeaderSize == kPaletteBitmapPixelOffset);
    // One row, so the positive (bottom-up) height changes nothing.
    const auto header = BitmapHeader(kPaletteWidth, 1);
    // 54 header bytes and 12 times 4 pixel bytes fill the 102 bytes exactly.
    std::vector<std::uint8_t> bytes(kPaletteBitmapSize, 0);
    std::copy(header.begin(), header.end(), bytes.begin());
    for (std::uint32_t i = 0; i < kPaletteWidth; ++i) {
        PutLittleEndian(bytes, kPaletteBitmapPixelOffset + 4 * i, kPalette[i]);
    }
    return bytes;
}

}  // namespace quorrals

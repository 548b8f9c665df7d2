#include "picture/bitmap_header.h"

namespace quorrals {

namespace {

constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint16_t kBitsPerPixel = 32;

void PutLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::array<std::uint8_t, kBitmapHeaderSize> BitmapHeader(std::uint32_t width, std::uint32_t height) {
    const std::uint32_t imageSize = 4u * width * height;
    std::array<std::uint8_t, kBitmapHeaderSize> header{};
    std::uint8_t* h = header.data();
    // File header: type "BM", file size, two reserved words, offset of the pixels.
    h[0] = 'B';
    h[1] = 'M';
    PutLittleEndian(h + 2, static_cast<std::uint32_t>(kBitmapHeaderSize) + imageSize, 4);
    PutLittleEndian(h + 10, static_cast<std::uint32_t>(kBitmapHeaderSize), 4);
    // Information header; no resolution and no colour table.
    PutLittleEndian(h + 14, kInfoHeaderSize, 4);
    PutLittleEndian(h + 18, width, 4);
    PutLittleEndian(h + 22, height, 4);  // positive: the first row stored is the bottom one
    PutLittleEndian(h + 26, 1, 2);       // planes
    PutLittleEndian(h + 28, kBitsPerPixel, 2);
    PutLittleEndian(h + 30, 0, 4);       // BI_RGB
    PutLittleEndian(h + 34, imageSize, 4);
    return header;
}

}  // namespace quorrals

// The palette as a complete 12 by 1 BMP image in memory, for the image loader that turns it into
// the shader's palette texture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorrals {

inline constexpr std::size_t kPaletteBitmapSize = 102;
inline constexpr std::size_t kPaletteBitmapPixelOffset = 54;

// File header, information header and the twelve palette words, all little-endian. The words are
// 0x00RRGGBB, which is already the byte order of a 32-bit uncompressed pixel.
std::vector<std::uint8_t> MakePaletteBitmap();

}  // namespace quorrals

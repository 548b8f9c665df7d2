// The header of an uncompressed 32-bit bitmap file, shared by every program that writes one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorrals {

inline constexpr std::size_t kBitmapHeaderSize = 54;

// The 14-byte file header and the 40-byte information header of a 32-bit BI_RGB bitmap with a
// positive height, whose pixel data (4 * width * height bytes, the bottom row first) follow at once.
// All fields are little-endian; sizes wrap at 32 bits, so callers keep their pictures within 4 GiB.
std::array<std::uint8_t, kBitmapHeaderSize> BitmapHeader(std::uint32_t width, std::uint32_t height);

}  // namespace quorrals

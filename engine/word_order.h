// How a colour word holds its bytes.
#pragma once

#include <cstdint>

namespace quorrals {

// 0x00RRGGBB as GDI and the picture files take it, or 0x00BBGGRR, whose bytes lie in memory as
// R, G, B for OpenGL to upload.
enum class WordOrder : std::uint8_t { Rgb, Bgr };

}  // namespace quorrals

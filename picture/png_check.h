// Whether a file is a whole PNG picture of the renderer's kind and of a given size: the signature,
// every chunk's length and CRC, an 8-bit RGB header of that size, and a zlib stream in the IDAT
// chunks that inflates, checksum included, to exactly the rows of that size, then IEND at the end
// of the file. A frame of a movie that was cut short, or is something else, fails it.
#pragma once

#include <cstdint>
#include <string>

namespace quorrals {

// Why the file is not such a picture ("it ends before its last chunk"), or empty.
[[nodiscard]] std::string PngPictureProblem(const std::string& path, std::uint32_t width, std::uint32_t height);

}  // namespace quorrals

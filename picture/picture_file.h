// Picture files: a 32-bit bottom-up BMP of the colour words as they are, or an 8-bit RGB PNG.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorrals {

enum class PictureFormat { Bmp, Png };

// The format named by the file name's ending (".bmp" or ".png", in any case); false for others.
[[nodiscard]] bool PictureFormatOfName(std::string_view path, PictureFormat& format);

// Why a picture of this size cannot be stored in this format (the BMP header holds 32-bit sizes);
// empty when it can.
[[nodiscard]] std::string PictureSizeProblem(PictureFormat format, std::uint32_t width, std::uint32_t height);

}  // namespace quorrals

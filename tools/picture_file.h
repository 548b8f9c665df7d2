// Picture files: a 32-bit bottom-up BMP of the colour words as they are, or an 8-bit RGB PNG, and
// writing them without ever leaving a partial file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image.h"

enum class PictureFormat { Bmp, Png };

inline constexpr std::size_t kBmpHeaderSize = 54;

// The format named by the file name's ending (".bmp" or ".png", in any case); false for others.
bool PictureFormatOfName(std::string_view fileName, PictureFormat& format);

// Why a picture of this size cannot be stored in this format (the BMP header holds 32-bit sizes,
// the PNG encoder works within 32-bit signed lengths); empty when it can.
std::string PictureSizeProblem(PictureFormat format, std::uint32_t width, std::uint32_t height);

// The 14-byte file header and the 40-byte info header of a 32-bit BI_RGB bitmap with positive
// height, whose pixel data are the words of the buffer, row 0 (the bottom) first.
std::array<std::uint8_t, kBmpHeaderSize> BmpHeader(std::uint32_t width, std::uint32_t height);

// The buffer's words as the bytes they are in memory (blue, green, red, 0 for each).
std::span<const std::uint8_t> WordBytes(const ImageBuffer& buffer);

// The whole PNG file: 8-bit RGB, top row first. Empty when the encoder ran out of memory.
std::vector<std::uint8_t> PngFile(const ImageBuffer& buffer);

// Writes the parts one after another into a temporary file beside path, then renames it over
// path. Returns the problem (nothing is left behind then), or an empty text on success.
std::string WriteFileReplacing(const std::string& path,
                               std::initializer_list<std::span<const std::uint8_t>> parts);

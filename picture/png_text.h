// Text chunks of a PNG file: the tEXt chunks the renderer writes after the header (what made the
// picture), and a reader that finds one of them again in a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quorrals {

// One tEXt chunk: a keyword of 1 to 79 printable Latin-1 characters and a text without NULs.
struct PngText {
    std::string keyword;
    std::string text;
};

// The most text a chunk of ours holds, and the most the reader takes from a file.
inline constexpr std::size_t kMaxPngText = 64 * 1024;

// Whether the keyword and the text make a tEXt chunk: printable characters (space alone inside
// the keyword, never at its ends or twice in a row), no NUL in the text, at most kMaxPngText bytes.
[[nodiscard]] bool IsPngText(const PngText& entry);

// The whole chunk: length, type, keyword, NUL, text, CRC. The entry must pass IsPngText.
std::vector<std::uint8_t> PngTextChunk(const PngText& entry);

// Reads the text of the first tEXt chunk with this keyword from the PNG file at path (UTF-8),
// walking its chunks from the signature to IEND: each chunk's length is checked, the CRC of the
// chunk that is used as well. The problem ("it is not a PNG file"), or empty with the text.
[[nodiscard]] std::string ReadPngText(const std::string& path, const std::string& keyword, std::string& text);

}  // namespace quorrals

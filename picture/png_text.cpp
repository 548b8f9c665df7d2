/*
 * Builds tEXt chunks for a PNG file and finds the text of one again by its keyword. IsPngText is
 * the gate in front of PngTextChunk, which lays out the bytes without checking them. ReadPngText
 * walks a file chunk by chunk, holding at most one tEXt chunk in memory, and returns its problem
 * as words that follow the file's name.
 */
#include "picture/png_text.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>

#include "picture/png_strip_encoder.h"

namespace quorrals {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kMaxKeyword = 79;
constexpr std::uint32_t kMaxChunk = 0x7FFFFFFF;

// Leaves out the control codes and 127 to 160, so the no-break space (160) is refused too.
bool IsPrintableLatin1(unsigned char c) { return (c >= 32 && c <= 126) || c >= 161; }

std::uint32_t ReadBigEndian(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

}  // namespace

bool IsPngText(const PngText& entry) {
    const std::string& key = entry.keyword;
    if (key.empty() || key.size() > kMaxKeyword || key.front() == ' ' || key.back() == ' ') return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (!IsPrintableLatin1(static_cast<unsigned char>(key[i]))) return false;
        // At the last character key[i + 1] is the string's terminating NUL, so the look ahead
        // stays in bounds.
        if (key[i] == ' ' && key[i + 1] == ' ') return false;
    }
    if (entry.text.size() > kMaxPngText) return false;
    for (char c : entry.text) {
        if (c != '\n' && !IsPrintableLatin1(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

std::vector<std::uint8_t> PngTextChunk(const PngText& entry) {
    // The length field counts the data alone; the other 12 bytes are length, type and CRC. Keyword
    // "Title" with text "Hi" gives length 8 and a chunk of 20 bytes.
    const std::size_t length = entry.keyword.size() + 1 + entry.text.size();
    std::vector<std::uint8_t> chunk;
    chunk.reserve(12 + length);
    const auto lengthBytes = BigEndian(static_cast<std::uint32_t>(length));
    chunk.insert(chunk.end(), lengthBytes.begin(), lengthBytes.end());
    chunk.insert(chunk.end(), {'t', 'E', 'X', 't'});
    chunk.insert(chunk.end(), entry.keyword.begin(), entry.keyword.end());
    chunk.push_back(0);
    chunk.insert(chunk.end(), entry.text.begin(), entry.text.end());
    // The CRC covers type and data but not the length field, hence the 4 bytes skipped.
    const auto crc = BigEndian(ContinueCrc(0, {chunk.data() + 4, chunk.size() - 4}));
    chunk.insert(chunk.end(), crc.begin(), crc.end());
    return chunk;
}

std::string ReadPngText(const std::string& path, const std::string& keyword, std::string& text) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) return "it cannot be read";
    std::array<std::uint8_t, 8> signature{};
    if (!in.read(reinterpret_cast<char*>(signature.data()), signature.size()) || signature != kSignature) {
        return "it is not a PNG file";
    }
    for (bool first = true;; first = false) {
        std::uint8_t head[8];
        if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return "it ends before its last chunk";
        const std::uint32_t length = ReadBigEndian(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (length > kMaxChunk) return "the length of its " + type + " chunk is out of range";
        if (first && (type != "IHDR" || length != 13)) return "it does not begin with a PNG header";
        if (type == "IEND") return "it holds no '" + keyword + "' text";
        // Only a tEXt chunk of our size is read; every other chunk is stepped over.
        if (type != "tEXt" || length > keyword.size() + 1 + kMaxPngText) {
            // The 4 more bytes are the chunk's CRC, which is not checked for a chunk stepped over.
            if (!in.seekg(std::streamoff{length} + 4, std::ios::cur)) return "it ends inside its " + type + " chunk";
            continue;
        }
        std::vector<std::uint8_t> data(std::size_t{length} + 4);
        if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()))) {
            return "it ends inside its tEXt chunk";
        }
        const std::size_t separator = keyword.size();
        // The length test keeps data[separator] inside the data rather than in the CRC behind it.
        // The NUL test refuses a longer keyword: a search for "Title" passes over "Titles".
        if (length <= separator || data[separator] != 0 ||
            !std::equal(keyword.begin(), keyword.end(), data.begin())) {
            continue;
        }
        // The type was read with the head, so the CRC is run over it first and then continued over
        // the data.
        std::uint32_t crc = ContinueCrc(0, {head + 4, 4});
        crc = ContinueCrc(crc, {data.data(), length});
        if (crc != ReadBigEndian(data.data() + length)) return "the CRC of its '" + keyword + "' text is wrong";
        // The only write to text: after any problem the caller's string is unchanged.
        text.assign(data.begin() + static_cast<std::ptrdiff_t>(separator) + 1, data.begin() + length);
        return "";
    }
}

}  // namespace quorrals

// The name of the file a picture is written to before it takes its final name: in the same folder,
// so that the final rename never crosses file systems.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorrals {

// Longest name of one folder entry the file systems we write to allow, in bytes.
inline constexpr std::size_t kMaxEntryNameBytes = 255;

// "path.XXXXXXXX.tmp" with the random number in hex; when that would make the entry's name too
// long, a short ".XXXXXXXX.tmp" in the same folder instead. `separators` are the characters that
// end a folder's name in a path ("/" on POSIX systems, "/\\" on Windows).
std::string TemporaryNameFor(std::string_view path, std::uint32_t random, std::string_view separators);

}  // namespace quorrals

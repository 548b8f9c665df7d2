/*
 * Builds a sibling name by appending a 13-byte suffix to the path, or to just its folder part.
 */
#include "platform/temporary_name.h"

#include <cstdio>

namespace quorrals {

std::string TemporaryNameFor(std::string_view path, std::uint32_t random, std::string_view separators) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random));
    const std::string_view tail(suffix);
    const std::size_t cut = path.find_last_of(separators);
    const std::size_t nameStart = cut == std::string_view::npos ? 0 : cut + 1;
    const std::size_t nameBytes = path.size() - nameStart;
    // A 242-byte entry name plus 13 gives 255 and is kept; at 243 only the folder and its
    // separator remain.
    std::string name(path.substr(0, nameBytes + tail.size() <= kMaxEntryNameBytes ? path.size() : nameStart));
    name += tail;
    return name;
}

}  // namespace quorrals

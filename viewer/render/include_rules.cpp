/*
 * Decides whether a shader include may be opened and which path it names.
 */
#include "viewer/render/include_rules.h"

#include <algorithm>

namespace quorrals {

bool IncludeAllowed(int depth, int filesOpened) {
    // Depth 32 still passes and 33 does not; with 255 files opened one more passes, with 256 none.
    return depth <= kMaxIncludeDepth && filesOpened < kMaxIncludedFiles;
}

namespace {

bool IsAbsolute(std::string_view name) {
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) return true;
    return name.size() >= 2 && name[1] == ':';
}

}  // namespace

std::string IncludePath(std::string_view includingFile, std::string_view name) {
    std::string path;
    if (!IsAbsolute(name)) {
        std::size_t folderEnd = includingFile.find_last_of("\\/");
        // Keeps the separator: "fx/a.inc" included from "C:\s\main.ps" becomes "C:\s\fx\a.inc".
        if (folderEnd != std::string_view::npos) path = includingFile.substr(0, folderEnd + 1);
    }
    path += name;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace quorrals

// How the viewer's shader files may include one another. The assembler's own preprocessor follows
// includes without any limit, so a file that includes itself would make it read that file again
// and again until memory runs out; the viewer's include handler applies these limits instead.
#pragma once

#include <string>
#include <string_view>

namespace quorrals {

// Nesting depth, the shader file itself counting as level 1: far more than any real shader needs,
// few enough that a file that includes itself fails at once.
inline constexpr int kMaxIncludeDepth = 32;
// Files opened for one assembly, repeated includes counted each time: a file that includes
// itself twice would otherwise open 2^32 files within the depth limit.
inline constexpr int kMaxIncludedFiles = 256;

// Whether one more file may be opened at this depth after this many opens.
bool IncludeAllowed(int depth, int filesOpened);

// The file an include directive names: relative names are looked up in the folder of the file
// that includes them, absolute ones (drive letter or leading slash) as they are; slashes become
// backslashes.
std::string IncludePath(std::string_view includingFile, std::string_view name);

}  // namespace quorrals

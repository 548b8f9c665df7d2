// Finds a macro of a shader file that would expand into itself. The assembler's own preprocessor
// expands such a macro again and again instead of stopping at the repeated name, and grows until
// memory runs out; the viewer refuses the file before the assembler sees it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorrals {

struct RecursiveMacro {
    std::string name;  // the macro as it is used
    int line;          // 1-based line of that use
};

// The first use of a macro whose expansion reaches itself (#define A A, or A and B defined in
// terms of each other), in ordinary lines and #if conditions, with #define and #undef taking
// effect line by line as the preprocessor sees them. Conditional sections are all treated as
// taken, and macros defined in other files are not known here.
std::optional<RecursiveMacro> FindRecursiveMacro(std::string_view text);

// "FILE(LINE): ..." in the manner of the assembler's own messages.
std::string RecursiveMacroMessage(std::string_view file, const RecursiveMacro& macro);

}  // namespace quorrals

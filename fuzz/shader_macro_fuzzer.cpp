// FindRecursiveMacro over any text, as a hostile shader file may hold it: it ends without running
// out of stack, and what it reports is a use it can point at: an identifier of the text, defined as
// a macro, on a line that exists.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "viewer/render/macro_recursion.h"


extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrals;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<RecursiveMacro> found = FindRecursiveMacro(text);
    if (!found) return 0;
    std::size_t lines = 1;
    for (char c : text) lines += c == '\n';
    const bool named = !found->name.empty() && text.find(found->name) != std::string_view::npos &&
                       text.find("define") != std::string_view::npos;
    if (!named || found->line < 1 || static_cast<std::size_t>(found->line) > lines) {
        std::fprintf(stderr, "FindRecursiveMacro: \"%s\" at line %d of %zu\n", found->name.c_str(), found->line,
                     lines);
        std::abort();
    }
    return 0;
}

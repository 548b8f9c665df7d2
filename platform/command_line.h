// The program's arguments as UTF-8 text, on Windows too, where they are read as the UTF-16 the user
// typed rather than in the ANSI code page, which would change or lose characters.
#pragma once

#include <string>
#include <vector>

namespace quorrals {

std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Makes the console show the UTF-8 the program prints (a no-op where it already does).
void UseUtf8Console();

}  // namespace quorrals

/*
 * Supplies the program's arguments as UTF-8, taken from the system's wide command line instead of
 * the narrow argv, and switches console output to UTF-8.
 */
#include <windows.h>
#include <shellapi.h>

#include "tools/command_line.h"
#include "tools/windows_text.h"

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return {argv, argv + argc};
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8FromWide(wide[i]));
    // The array is one block, freed once.
    LocalFree(wide);
    return arguments;
}

void UseUtf8Console() {
    SetConsoleOutputCP(CP_UTF8);
}

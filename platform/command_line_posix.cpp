/*
 * Copies the arguments byte for byte and leaves the console alone.
 */
#include "platform/command_line.h"

namespace quorrals {

std::vector<std::string> Utf8Arguments(int argc, char** argv) { return {argv, argv + argc}; }

void UseUtf8Console() {}

}  // namespace quorrals

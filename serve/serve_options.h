// The command line of quorrals-serve.
#pragma once

#include <string>

namespace quorrals {

struct ServeOptions {
    // Loopback only, unless --listen opens it further.
    std::string host = "127.0.0.1";
    // 0 takes any free port.
    int port = 8080;
    // Threads of each picture (0: one per processor), and pictures made at once.
    unsigned threads = 0;
    unsigned jobs = 2;
    // Requests one client address may have in hand at once.
    unsigned perClient = 8;
    bool help = false;
};

struct ParsedServeOptions {
    ServeOptions options;
    std::string problem;  // one line, or empty
};

ParsedServeOptions ParseServeOptions(int argc, const char* const* argv);
std::string ServeUsage();

}  // namespace quorrals

/*
 * Turns the command line into ServeOptions, starting from the struct's defaults, and supplies the
 * help text. Arguments are read from left to right, so a repeated option overwrites the earlier
 * one. Each value goes through ReadListen or ReadNumber, and the first failure ends the parse with
 * a problem, leaving the options read so far in place; a caller must look at the problem before
 * using them.
 */
#include "serve/serve_options.h"

#include <charconv>
#include <string_view>

namespace quorrals {

namespace {

// Leaves value untouched unless the whole text is a decimal number from low to high. A sign, a
// leading space or a number too large for unsigned fails in from_chars.
bool ReadNumber(std::string_view text, unsigned low, unsigned high, unsigned& value) {
    unsigned parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The comparison of end refuses trailing text: "80a" parses as 80 but stops at the a.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (parsed < low || parsed > high) return false;
    value = parsed;
    return true;
}

// ADDR:PORT, with an IPv6 address in brackets: [::1]:8080.
bool ReadListen(std::string_view text, ServeOptions& options) {
    // The last colon separates the port, because an IPv6 address has colons of its own: [::1]:8080
    // splits into [::1] and 8080.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    }
    // Only characters of numeric addresses pass, so a name such as localhost is refused. Their
    // arrangement is not checked here.
    for (char ch : host) {
        const bool ok = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F') ||
                        ch == '.' || ch == ':';
        if (!ok) return false;
    }
    unsigned port = 0;
    if (!ReadNumber(text.substr(colon + 1), 0, 65535, port)) return false;
    options.host = host;
    options.port = static_cast<int>(port);
    return true;
}

}  // namespace

ParsedServeOptions ParseServeOptions(int argc, const char* const* argv) {
    ParsedServeOptions parsed;
    ServeOptions& options = parsed.options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (option == "-h" || option == "--help") {
            options.help = true;
            continue;
        }
        // Unknown names are refused before a value is looked for, which leaves --per-client as the
        // only option for the last branch below.
        if (option != "--listen" && option != "--port" && option != "--threads" && option != "--jobs" &&
            option != "--per-client") {
            parsed.problem = "unknown option '" + std::string(option) + "' (see --help)";
            return parsed;
        }
        if (i + 1 >= argc) {
            parsed.problem = std::string(option) + " needs a value";
            return parsed;
        }
        // Whatever follows is taken as the value, even another option: "--jobs --help" is a bad
        // value for --jobs, not a call for help.
        const std::string_view value = argv[++i];
        unsigned number = 0;
        bool ok = true;
        if (option == "--listen") {
            ok = ReadListen(value, options);
        } else if (option == "--port") {
            ok = ReadNumber(value, 0, 65535, number);
            options.port = static_cast<int>(number);
        } else if (option == "--threads") {
            // 0 is refused here; one thread per processor is had by leaving the option out.
            ok = ReadNumber(value, 1, 1024, options.threads);
        } else if (option == "--jobs") {
            ok = ReadNumber(value, 1, 64, options.jobs);
        } else {
            ok = ReadNumber(value, 1, 1024, options.perClient);
        }
        if (!ok) {
            parsed.problem = std::string(option) + ": unexpected value '" + std::string(value) + "' (see --help)";
            return parsed;
        }
    }
    return parsed;
}

std::string ServeUsage() {
    return "quorrals-serve [options]     the fractal explorer in a browser\n"
           "\n"
           "  --listen ADDR:PORT   the address to listen on (default 127.0.0.1:8080; [::1]:8080 for IPv6,\n"
           "                       0.0.0.0:8080 for every interface); port 0 takes any free port\n"
           "  --port PORT          the port alone, on the loopback address\n"
           "  --threads N          threads of each picture (default: all processors)\n"
           "  --jobs N             pictures made at once (default 2); more wait their turn\n"
           "  --per-client N       requests one client address may have in hand at once (default 8)\n";
}

}  // namespace quorrals

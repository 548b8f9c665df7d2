// quorrals-serve: the explorer in a browser.
#include <cstdio>
#include <string>

#include "serve/explorer_server.h"
#include "serve/serve_options.h"


// The exit code tells a caller what happened: 2 for a command line with a problem, 1 when Bind
// fails, 0 after the help text or once Run returns.
int main(int argc, char** argv) {
    using namespace quorrals;
    const ParsedServeOptions parsed = ParseServeOptions(argc, argv);
    if (!parsed.problem.empty()) {
        std::fprintf(stderr, "quorrals-serve: %s\n", parsed.problem.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::fputs(ServeUsage().c_str(), stdout);
        return 0;
    }
    ExplorerServer server(parsed.options);
    const int port = server.Bind();
    if (port < 0) {
        std::fprintf(stderr, "quorrals-serve: cannot listen on %s port %d\n", parsed.options.host.c_str(),
                     parsed.options.port);
        return 1;
    }
    const std::string& host = parsed.options.host;
    // A colon marks an IPv6 host, which a URL needs in brackets to tell it from the port: ::1 is
    // shown as [::1]:8080.
    const bool v6 = host.find(':') != std::string::npos;
    std::printf("quorrals-serve: open http://%s%s%s:%d/ in a browser\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
                port);
    std::fflush(stdout);
    server.Run();
    return 0;
}

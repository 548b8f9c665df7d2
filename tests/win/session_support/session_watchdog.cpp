#include "tests/win/session_support/session_watchdog.h"

#include <windows.h>

#include <cstdio>
#include <utility>

namespace quorrals {

SessionWatchdog::SessionWatchdog(const char* program, std::chrono::seconds limit)
    : program(program), limit(limit), since(std::chrono::steady_clock::now()), watcher([this] { Watch(); }) {}

SessionWatchdog::~SessionWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    wake.notify_one();
    watcher.join();
}

void SessionWatchdog::Begin(std::string what) {
    std::lock_guard<std::mutex> lock(mutex);
    current = std::move(what);
    since = std::chrono::steady_clock::now();
}

// The report goes to standard output and every stream is flushed before the process ends, so
// that the test's own lines written before the hang are not lost with it.
void SessionWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, std::chrono::seconds(1), [this] { return finished; })) {
        if (current.empty() || std::chrono::steady_clock::now() - since < limit) continue;
        std::printf("%s session: no progress for %lld s at %s\n", program, static_cast<long long>(limit.count()),
                    current.c_str());
        std::fflush(nullptr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
}

}  // namespace quorrals

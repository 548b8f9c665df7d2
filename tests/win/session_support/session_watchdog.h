// Ends the test program, naming the step under way, when one step makes no progress for the
// session's step timeout: the program under test runs in the test's own thread, so a hang there
// would otherwise show only as CTest's time-out, without the seed, the step or its action.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace quorrals {

class SessionWatchdog {
public:
    // program: the name the report starts with, e.g. "explorer".
    SessionWatchdog(const char* program, std::chrono::seconds limit);
    ~SessionWatchdog();
    SessionWatchdog(const SessionWatchdog&) = delete;
    SessionWatchdog& operator=(const SessionWatchdog&) = delete;

    // A step begins; what names it in the report. An empty name means none is under way.
    void Begin(std::string what);

private:
    void Watch();

    const char* program;
    std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::string current;
    std::chrono::steady_clock::time_point since;
    bool finished = false;
    std::thread watcher;  // last: starts once everything it reads exists
};

}  // namespace quorrals

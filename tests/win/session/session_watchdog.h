// Ends the process with the step's name when one step makes no progress: the explorer runs in
// the test's own thread, so a hang there would otherwise only show as CTest's timeout.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

class SessionWatchdog {
public:
    SessionWatchdog() : thread_([this] { Watch(); }) {}
    ~SessionWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    SessionWatchdog(const SessionWatchdog&) = delete;
    SessionWatchdog& operator=(const SessionWatchdog&) = delete;

    // A step begins; an empty name means none is running.
    void Enter(const std::string& step) {
        std::lock_guard<std::mutex> lock(mutex_);
        step_ = step;
        since_ = std::chrono::steady_clock::now();
    }

private:
    static std::chrono::seconds Limit() {
        const char* text = std::getenv("QUORRALS_SESSION_STEP_TIMEOUT");
        const int seconds = text != nullptr ? std::atoi(text) : 0;
        return std::chrono::seconds(seconds > 0 ? seconds : 120);
    }

    void Watch() {
        const std::chrono::seconds limit = Limit();
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::seconds(1));
            if (stop_ || step_.empty() || std::chrono::steady_clock::now() - since_ < limit) continue;
            std::fprintf(stderr, "explorer session: no progress for %lld s in %s\n",
                         static_cast<long long>(limit.count()), step_.c_str());
            std::fflush(stderr);
            TerminateProcess(GetCurrentProcess(), 3);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::string step_;
    std::chrono::steady_clock::time_point since_;
    std::thread thread_;  // last: starts once everything it reads exists
};

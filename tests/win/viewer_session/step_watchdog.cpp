/*
 * A second thread checks once a second how long the current step has run, and ends the process
 * with exit code 3 at the limit.
 */
#include "step_watchdog.h"

#include <windows.h>

#include <cstdio>
#include <utility>

// The watcher is the last member, so everything Watch reads is built before its thread starts.
StepWatchdog::StepWatchdog(std::chrono::seconds limit)
    : limit(limit), since(std::chrono::steady_clock::now()), watcher([this] { Watch(); }) {}

StepWatchdog::~StepWatchdog() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    wake.notify_one();
    watcher.join();
}

void StepWatchdog::Begin(std::string what) {
    std::lock_guard<std::mutex> lock(mutex);
    current = std::move(what);
    since = std::chrono::steady_clock::now();
}

void StepWatchdog::Watch() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!wake.wait_for(lock, std::chrono::seconds(1), [this] { return finished; })) {
        if (std::chrono::steady_clock::now() - since < limit) continue;
        std::printf("viewer session hung for %lld s at %s\n", static_cast<long long>(limit.count()), current.c_str());
        // TerminateProcess runs no exit handlers, so text still buffered would be lost.
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
}

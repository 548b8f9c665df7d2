// Ends the test program with the name of the step under way when one step takes far longer than
// any step should, so that a hang reports its seed, step and action instead of a bare time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class StepWatchdog {
public:
    explicit StepWatchdog(std::chrono::seconds limit);
    ~StepWatchdog();
    StepWatchdog(const StepWatchdog&) = delete;
    StepWatchdog& operator=(const StepWatchdog&) = delete;

    // A step starts; what names it in the report.
    void Begin(std::string what);

private:
    void Watch();

    std::chrono::seconds limit;
    std::mutex mutex;
    std::condition_variable wake;
    std::string current;
    std::chrono::steady_clock::time_point since;
    bool finished = false;
    std::thread watcher;
};

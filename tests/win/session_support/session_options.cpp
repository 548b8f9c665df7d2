/*
 * Fills a session's options from environment variables, reading an empty variable like an unset
 * one, so that both lead to the default.
 */
#include "tests/win/session_support/session_options.h"

#include <cstdlib>
#include <string>

namespace quorrals {

namespace {

constexpr int kDefaultSteps = 60;
// A step takes well under a second; one that takes this long hangs.
constexpr int kDefaultStepTimeout = 120;
// Seeds from the clock are kept short enough to type back.
constexpr std::uint64_t kClockSeeds = 1000000000u;

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The remainder keeps at most nine digits: 12345678901 microseconds give the seed 345678901.
std::uint64_t ClockSeed() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return static_cast<std::uint64_t>(ticks) % kClockSeeds;
}

}  // namespace

SessionOptions ReadSessionOptions() {
    SessionOptions options;
    const char* seed = Environment("QUORRALS_SESSION_SEED");
    options.seed = seed != nullptr ? std::strtoull(seed, nullptr, 10) : ClockSeed();
    const char* steps = Environment("QUORRALS_SESSION_STEPS");
    // The default stands in for a missing value only; text that is no number becomes 0 steps
    // through atoi.
    options.steps = steps != nullptr ? std::atoi(steps) : kDefaultSteps;
    const char* verbose = Environment("QUORRALS_SESSION_VERBOSE");
    options.verbose = verbose != nullptr && std::string(verbose) != "0";
    const char* timeout = Environment("QUORRALS_SESSION_STEP_TIMEOUT");
    // Here 0, negative numbers and text that is no number fall back to the default as well.
    const int seconds = timeout != nullptr ? std::atoi(timeout) : 0;
    options.stepTimeout = std::chrono::seconds(seconds > 0 ? seconds : kDefaultStepTimeout);
    return options;
}

}  // namespace quorrals

/*
 * Fills a session's options from environment variables, treating an empty variable like an unset
 * one.
 */
#include "tests/win/session/session_random.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

constexpr int kDefaultSteps = 60;

const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

}  // namespace

SessionOptions ReadSessionOptions() {
    SessionOptions options;
    if (const char* seed = Environment("QUORRALS_SESSION_SEED")) {
        options.seed = std::strtoull(seed, nullptr, 10);
    } else {
        LARGE_INTEGER now = {};
        QueryPerformanceCounter(&now);
        // The remainder keeps a clock seed to nine digits at most: a counter of 12345678901 gives
        // 345678901.
        options.seed = static_cast<std::uint64_t>(now.QuadPart) % 1000000000u;
    }
    options.steps = kDefaultSteps;
    if (const char* steps = Environment("QUORRALS_SESSION_STEPS")) options.steps = std::atoi(steps);
    const char* verbose = Environment("QUORRALS_SESSION_VERBOSE");
    // Any non-empty text except exactly "0" turns this on, so "false" does too.
    options.verbose = verbose != nullptr && std::string(verbose) != "0";
    return options;
}

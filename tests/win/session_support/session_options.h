// How long a random session runs and how it can be replayed: the seed comes from
// QUORRALS_SESSION_SEED or else from the clock, so every run can be replayed from the seed it
// prints.
//   QUORRALS_SESSION_SEED=n          replay one session
//   QUORRALS_SESSION_STEPS=n         its length (60 by default)
//   QUORRALS_SESSION_VERBOSE=1       one line per step, where the session offers it
//   QUORRALS_SESSION_STEP_TIMEOUT=s  how long one step may take before the watchdog ends the run
#pragma once

#include <chrono>
#include <cstdint>

namespace quorrals {

struct SessionOptions {
    std::uint64_t seed = 0;
    int steps = 0;
    bool verbose = false;
    std::chrono::seconds stepTimeout{0};
};

SessionOptions ReadSessionOptions();

}  // namespace quorrals

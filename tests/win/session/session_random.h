// The session's seed, length and random choices. The seed comes from QUORRALS_SESSION_SEED or
// else from the clock, so that every run can be replayed from the seed it prints.
#pragma once

#include <cstdint>
#include <random>

struct SessionOptions {
    std::uint64_t seed = 0;
    int steps = 0;
    bool verbose = false;  // QUORRALS_SESSION_VERBOSE=1: one line per step
};

SessionOptions ReadSessionOptions();

// Choices from one seeded generator whose sequence is the same on every platform.
class SessionRandom {
public:
    explicit SessionRandom(std::uint64_t seed) : engine_(seed) {}

    // 0 to count - 1.
    int Below(int count) { return static_cast<int>(engine_() % static_cast<std::uint64_t>(count)); }
    bool Percent(int chance) { return Below(100) < chance; }
    // [low, high)
    double Between(double low, double high) {
        const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
        return low + (high - low) * unit;
    }

private:
    std::mt19937_64 engine_;
};

// The random choices of a session, from splitmix64: its sequence for a seed is the same with every
// compiler and library, so a seed printed on one machine replays on another.
#pragma once

#include <cstdint>

namespace quorrals {

class SessionRandom {
public:
    explicit SessionRandom(std::uint64_t seed) : state(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 to count - 1.
    int Below(int count) { return static_cast<int>(Next() % static_cast<std::uint64_t>(count)); }
    // low to high, both included.
    int FromTo(int low, int high) { return low + Below(high - low + 1); }
    // [0, 1), from the top 53 bits.
    double Fraction() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
    // [low, high)
    double Between(double low, double high) { return low + (high - low) * Fraction(); }
    bool Chance(double probability) { return Fraction() < probability; }
    bool Percent(int chance) { return Below(100) < chance; }

private:
    std::uint64_t state;
};

}  // namespace quorrals

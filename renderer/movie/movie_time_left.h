// How long the rest of a movie will take, where its frames cost more the deeper they go: the
// frames the double engine makes cost what such frames have cost so far, and each deep frame what
// a straight line through the deep frames so far, cost against depth, gives at its depth.
#pragma once

#include <cstdint>
#include <vector>

namespace quorrals {

struct FrameDepth {
    bool deep = false;
    double bits = 0.0;  // -log2 of the frame's radius
    bool made = true;   // made by this process (not elsewhere, nor found on disk)
};

class MovieTimeLeft {
public:
    explicit MovieTimeLeft(std::vector<FrameDepth> frames);

    // Frame n is done: made in this many seconds, or found on disk (made = false).
    void FrameDone(std::uint32_t n, double seconds, bool made);

    // Seconds for the frames after the last one done that are still to be made; negative while
    // nothing has been timed yet.
    double SecondsLeft() const;

private:
    double DeepCost(double bits) const;

    std::vector<FrameDepth> frames;
    std::uint32_t next = 0;
    // Sums over the frames timed: of the double ones, and of the deep ones' depth and cost.
    double plainSeconds = 0.0;
    std::uint32_t plainCount = 0;
    double deepCount = 0.0, sumBits = 0.0, sumSeconds = 0.0, sumBitsSquared = 0.0, sumBitsSeconds = 0.0;
};

}  // namespace quorrals

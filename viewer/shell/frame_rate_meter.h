// Frames per second over a window of about two seconds whose start jumps forward in steps, read
// from a millisecond clock that wraps around at 2^32.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorrals {

class FrameRateMeter {
public:
    using Clock = std::function<std::uint32_t()>;

    explicit FrameRateMeter(Clock clock);
    // Tick is virtual, so a meter may be owned and deleted through this base.
    virtual ~FrameRateMeter() = default;
    FrameRateMeter(const FrameRateMeter&) = default;
    FrameRateMeter& operator=(const FrameRateMeter&) = default;

    virtual void Tick();
    // May move the averaging window forward.
    double Rate();
    // The rate truncated to a whole number followed by " fps"; valid until the next call.
    const char* Text();

    std::uint32_t TotalFrames() const { return totalFrames; }
    std::uint32_t WindowFrames() const { return windowFrames; }

private:
    Clock clock;
    std::string textBuffer;
    std::uint32_t totalFrames = 0;
    std::uint32_t splitTime = 0;
    std::uint32_t windowStart = 0;
    std::uint32_t windowFrames = 0;
    std::uint32_t earlyFrames = 0;
    // Reported again when no clock step has passed since the window start.
    double lastRate = 0.0;
};

}  // namespace quorrals

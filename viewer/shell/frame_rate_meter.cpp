#include "viewer/shell/frame_rate_meter.h"

#include <utility>

#include "engine/saturate.h"

namespace quorrals {

namespace {
constexpr std::uint32_t kWindowSpanMs = 2000;
}

FrameRateMeter::FrameRateMeter(Clock clock) : clock(std::move(clock)) {}

void FrameRateMeter::Tick() {
    ++windowFrames;
    ++totalFrames;
}

double FrameRateMeter::Rate() {
    std::uint32_t now = clock();
    std::uint32_t elapsed = now - windowStart;  // modulo 2^32, so the clock may wrap
    // Two calls within one step of the clock measure no time: keep the previous rate rather than
    // dividing by zero.
    if (elapsed != 0) lastRate = windowFrames * 1000.0 / elapsed;
    if (elapsed > kWindowSpanMs) {
        windowFrames = windowFrames - earlyFrames;
        earlyFrames = windowFrames;
        windowStart = splitTime;
        splitTime = now;
    }
    return lastRate;
}

const char* FrameRateMeter::Text() {
    textBuffer = std::to_string(SaturateToInt32(Rate())) + " fps";
    return textBuffer.c_str();
}

}  // namespace quorrals

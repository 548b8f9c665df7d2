#include "renderer/movie/movie_time_left.h"

#include <utility>

namespace quorrals {

MovieTimeLeft::MovieTimeLeft(std::vector<FrameDepth> frames) : frames(std::move(frames)) {}

void MovieTimeLeft::FrameDone(std::uint32_t n, double seconds, bool made) {
    next = n + 1;
    if (!made || n >= frames.size()) return;
    const FrameDepth& frame = frames[n];
    if (!frame.deep) {
        plainSeconds += seconds;
        ++plainCount;
        return;
    }
    deepCount += 1.0;
    sumBits += frame.bits;
    sumSeconds += seconds;
    sumBitsSquared += frame.bits * frame.bits;
    sumBitsSeconds += frame.bits * seconds;
}

double MovieTimeLeft::DeepCost(double bits) const {
    if (deepCount == 0.0) return plainCount != 0 ? plainSeconds / plainCount : 0.0;
    const double mean = sumSeconds / deepCount;
    const double spread = deepCount * sumBitsSquared - sumBits * sumBits;
    // One depth timed (or all at one): the mean is all there is to go on.
    if (deepCount < 2.0 || !(spread > 1e-9 * deepCount * sumBitsSquared)) return mean;
    const double slope = (deepCount * sumBitsSeconds - sumBits * sumSeconds) / spread;
    const double cost = mean + slope * (bits - sumBits / deepCount);
    // A line through noisy costs may fall below zero far out: a frame costs at least what the
    // cheapest kind so far has.
    const double floor = plainCount != 0 ? plainSeconds / plainCount : 0.0;
    return cost > floor ? cost : floor;
}

double MovieTimeLeft::SecondsLeft() const {
    if (plainCount == 0 && deepCount == 0.0) return -1.0;
    double seconds = 0.0;
    for (std::size_t n = next; n < frames.size(); ++n) {
        if (!frames[n].made) continue;
        seconds += frames[n].deep ? DeepCost(frames[n].bits) : (plainCount != 0 ? plainSeconds / plainCount : DeepCost(0.0));
    }
    return seconds;
}

}  // namespace quorrals

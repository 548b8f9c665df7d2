// Smooth pictures: every pixel the average of an N x N grid of sub-pixel samples. The samples are
// the pixels of the same view at N times the size, so N = 1 is the plain picture bit for bit.
#pragma once

#include <cstdint>

namespace quorrals {

inline constexpr std::uint32_t kMaxSamples = 16;

// Adds the channels of each output pixel's `samples` neighbouring sub-pixel words of one sub-row
// to its three sums (blue, green, red): sums holds 3 * pixels values.
void AddSampleChannels(const std::uint32_t* subPixels, std::uint32_t pixels, std::uint32_t samples,
                       std::uint32_t* sums);

// Each output pixel from its sums over N * N samples: every channel (sum + N*N / 2) / (N*N), so
// halves round up. Inside samples are black words (0) like any other.
void AverageChannels(const std::uint32_t* sums, std::uint32_t pixels, std::uint32_t samples, std::uint32_t* out);

}  // namespace quorrals

// Smooth pictures: every pixel the average of an N x N grid of sub-pixel samples. The samples are
// the pixels of the same view at N times the size, so N = 1 is the plain picture bit for bit.
#pragma once

#include <cstdint>

inline constexpr std::uint32_t kMaxSamples = 16;

// The output pixel's colour: each channel of the N*N sample words summed and divided by N*N,
// rounding halves up: (sum + N*N / 2) / (N*N). Inside samples are black words (0) like any other.
// subRows holds `samples` rows of width * samples words one after another; out gets width words.
void AverageSampleBlocks(const std::uint32_t* subRows, std::uint32_t width, std::uint32_t samples,
                         std::uint32_t* out);

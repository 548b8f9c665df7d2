/*
 * Averages sub-pixels in two steps: AddSampleChannels runs once per sub-row on sums that the
 * caller has zeroed, then AverageChannels divides. Samples must not be 0.
 */
#include "picture/supersample.h"

namespace quorrals {

void AddSampleChannels(const std::uint32_t* subPixels, std::uint32_t pixels, std::uint32_t samples,
                       std::uint32_t* sums) {
    for (std::uint32_t k = 0; k < pixels; ++k) {
        // Widened before the product, which could pass 32 bits.
        const std::uint32_t* block = subPixels + static_cast<std::uint64_t>(k) * samples;
        for (std::uint32_t a = 0; a < samples; ++a) {
            for (int c = 0; c < 3; ++c) sums[3 * k + c] += (block[a] >> (8 * c)) & 0xFFu;
        }
    }
}

void AverageChannels(const std::uint32_t* sums, std::uint32_t pixels, std::uint32_t samples, std::uint32_t* out) {
    // At most 256 * 255 per sum: no overflow.
    const std::uint32_t n = samples * samples;
    for (std::uint32_t k = 0; k < pixels; ++k) {
        std::uint32_t word = 0;
        // With samples 2, n is 4: a sum of 10 gives (10 + 2) / 4 = 3.
        for (int c = 0; c < 3; ++c) word |= ((sums[3 * k + c] + n / 2) / n) << (8 * c);
        out[k] = word;
    }
}

}  // namespace quorrals

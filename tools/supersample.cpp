/*
 * Shrinks a block of sub-pixel rows to one output row by averaging each square of samples, channel
 * by channel.
 */
#include "tools/supersample.h"

void AverageSampleBlocks(const std::uint32_t* subRows, std::uint32_t width, std::uint32_t samples,
                         std::uint32_t* out) {
    const std::uint64_t subWidth = std::uint64_t{width} * samples;
    const std::uint32_t n = samples * samples;
    for (std::uint32_t k = 0; k < width; ++k) {
        std::uint32_t sum[3] = {0, 0, 0};  // at most 256 * 255 per channel
        for (std::uint32_t b = 0; b < samples; ++b) {
            // Row b of the square for pixel k; the offset is computed in 64 bits.
            const std::uint32_t* block = subRows + b * subWidth + std::uint64_t{k} * samples;
            for (std::uint32_t a = 0; a < samples; ++a) {
                for (int c = 0; c < 3; ++c) sum[c] += (block[a] >> (8 * c)) & 0xFFu;
            }
        }
        std::uint32_t word = 0;
        // With 4 samples and a sum of 6, (6 + 2) / 4 gives 2.
        for (int c = 0; c < 3; ++c) word |= ((sum[c] + n / 2) / n) << (8 * c);
        out[k] = word;
    }
}

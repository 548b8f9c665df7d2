#include "picture/picture_rows.h"

#include <algorithm>

#include "engine/deep/deep_image.h"
#include "engine/image/image.h"
#include "picture/supersample.h"

namespace quorrals {

namespace {

// Sub-pixels computed at a time; they and the channel sums live on the stack.
constexpr std::uint32_t kSubPixelsPerPass = 1024;

// The picture of the samples: samples times as wide and as high.
PictureDescription PictureOfSamples(PictureDescription picture, std::uint32_t samples) {
    picture.width *= samples;
    picture.height *= samples;
    return picture;
}

}  // namespace

PictureRows::PictureRows(const PictureDescription& picture, std::uint32_t sampleCount, const DeepPlan* deepPlan)
    : samples(sampleCount), deep(deepPlan), job(PictureOfSamples(picture, sampleCount)) {}

void PictureRows::ComputeRun(std::uint32_t row, std::uint32_t first, std::uint32_t count,
                             std::uint32_t* words) const {
    if (deep != nullptr) {
        ComputeDeepImageRun(*deep, row, first, count, words);
    } else {
        ComputeImageRun(job, row, first, count, words);
    }
}

void PictureRows::Compute(std::uint32_t row, std::uint32_t firstPixel, std::uint32_t count,
                          std::uint32_t* words) const {
    if (samples == 1) {
        ComputeRun(row, firstPixel, count, words);
        return;
    }
    // Sub-pixel (k * N + a, row * N + b) lies in pixel (k, row).
    const std::uint32_t pixelsPerPass = kSubPixelsPerPass / samples;
    std::uint32_t subPixels[kSubPixelsPerPass];
    std::uint32_t sums[3 * kSubPixelsPerPass];
    for (std::uint32_t done = 0; done < count; done += pixelsPerPass) {
        const std::uint32_t pixels = std::min(pixelsPerPass, count - done);
        const std::uint32_t first = firstPixel + done;
        std::fill(sums, sums + 3 * pixels, 0u);
        for (std::uint32_t b = 0; b < samples; ++b) {
            ComputeRun(row * samples + b, first * samples, pixels * samples, subPixels);
            AddSampleChannels(subPixels, pixels, samples, sums);
        }
        AverageChannels(sums, pixels, samples, words + done);
    }
}

}  // namespace quorrals

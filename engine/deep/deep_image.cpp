#include "engine/deep/deep_image.h"

#include "engine/deep/deep_pixel.h"
#include "engine/palette.h"

void ComputeDeepImageRows(const DeepPlan& plan, const ImageBuffer& buffer, std::uint32_t rowBegin,
                          std::uint32_t rowEnd) {
    for (std::uint32_t j = rowBegin; j < rowEnd; ++j) {
        std::uint32_t* row = buffer.words + static_cast<std::size_t>(j) * buffer.width;
        for (std::uint32_t k = 0; k < buffer.width; ++k) {
            const EscapeResult r = IterateDeepPixel(plan, k, j);
            row[k] = r.count == plan.params.detail ? 0u : ColourForEscape(plan.engine, r.count, r.re, r.im);
        }
    }
}

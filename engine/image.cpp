#include "engine/image.h"

#include "engine/escape.h"
#include "engine/mapping.h"
#include "engine/palette.h"

void ComputeImageRows(const ExplorerSettings& settings, const ImageBuffer& buffer,
                      std::uint32_t rowBegin, std::uint32_t rowEnd) {
    const EscapeParams params = EscapeParamsOf(settings);
    const ImageMapping mapping(settings.bounds, buffer.width, buffer.height);
    for (std::uint32_t j = rowBegin; j < rowEnd; ++j) {
        const double y = mapping.Y(j);
        std::uint32_t* row = buffer.words + static_cast<std::size_t>(j) * buffer.width;
        for (std::uint32_t k = 0; k < buffer.width; ++k) {
            EscapeResult r = IterateEscape(params, mapping.X(k), y);
            row[k] = r.count == params.detail ? 0u
                                              : ColourForEscape(settings.engine, r.count, r.re, r.im);
        }
    }
}

void ComputeImage(const ExplorerSettings& settings, const ImageBuffer& buffer) {
    ComputeImageRows(settings, buffer, 0, buffer.height);
}

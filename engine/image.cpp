#include "engine/image.h"

#include "engine/escape.h"
#include "engine/kernels/kernel_dispatch.h"
#include "engine/mapping.h"
#include "engine/palette.h"

namespace {

// Pixels handed to the kernel at a time: the results live on the stack, so a picture costs no
// allocation beyond its own buffer.
constexpr std::uint32_t kPixelsPerRun = 1024;

}  // namespace

void ComputeImageRows(const ExplorerSettings& settings, const ImageBuffer& buffer,
                      std::uint32_t rowBegin, std::uint32_t rowEnd) {
    const EscapeParams params = EscapeParamsOf(settings);
    const ImageMapping mapping(settings.bounds, buffer.width, buffer.height);
    const EscapeRunFunction run = ActiveEscapeKernel().run;
    EscapeResult results[kPixelsPerRun];
    for (std::uint32_t j = rowBegin; j < rowEnd; ++j) {
        const double y = mapping.Y(j);
        std::uint32_t* row = buffer.words + static_cast<std::size_t>(j) * buffer.width;
        for (std::uint32_t first = 0; first < buffer.width; first += kPixelsPerRun) {
            std::uint32_t count = buffer.width - first < kPixelsPerRun ? buffer.width - first : kPixelsPerRun;
            run(params, mapping, y, first, count, results);
            for (std::uint32_t i = 0; i < count; ++i) {
                const EscapeResult& r = results[i];
                row[first + i] = r.count == params.detail
                                     ? 0u
                                     : ColourForEscape(settings.engine, r.count, r.re, r.im);
            }
        }
    }
}

void ComputeImage(const ExplorerSettings& settings, const ImageBuffer& buffer) {
    ComputeImageRows(settings, buffer, 0, buffer.height);
}

const char* ActiveKernelName() { return ActiveEscapeKernel().name; }

#include "engine/image.h"

#include "engine/escape.h"
#include "engine/kernels/colour_dispatch.h"
#include "engine/kernels/kernel_dispatch.h"
#include "engine/mapping.h"

namespace {

// Pixels handed to the kernel at a time: the results live on the stack, so a picture costs no
// allocation beyond its own buffer.
constexpr std::uint32_t kPixelsPerRun = 1024;

}  // namespace

void ComputeImageRows(const ExplorerSettings& settings, const ImageBuffer& buffer,
                      std::uint32_t rowBegin, std::uint32_t rowEnd) {
    const EscapeParams params = EscapeParamsOf(settings);
    const ImageMapping mapping(settings.bounds, buffer.width, buffer.height);
    const EscapeKernel& kernel = ActiveEscapeKernel();
    const EscapeRunFunction run = kernel.run;
    // Each run is coloured on the escape kernel's instruction set: the logarithms cost as much
    // as the loop on shallow views.
    const ColourRunFunction colour = ColourKernelFor(kernel.name).run;
    EscapeResult results[kPixelsPerRun];
    for (std::uint32_t j = rowBegin; j < rowEnd; ++j) {
        const double y = mapping.Y(j);
        std::uint32_t* row = buffer.words + static_cast<std::size_t>(j) * buffer.width;
        for (std::uint32_t first = 0; first < buffer.width; first += kPixelsPerRun) {
            std::uint32_t count = buffer.width - first < kPixelsPerRun ? buffer.width - first : kPixelsPerRun;
            run(params, mapping, y, first, count, results);
            colour(settings.engine, params.detail, results, count, row + first);
        }
    }
}

void ComputeImage(const ExplorerSettings& settings, const ImageBuffer& buffer) {
    ComputeImageRows(settings, buffer, 0, buffer.height);
}

const char* ActiveKernelName() { return ActiveEscapeKernel().name; }

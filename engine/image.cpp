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

void ComputeImageRun(const ExplorerSettings& settings, const ImageMapping& mapping, std::uint32_t row,
                     std::uint32_t first, std::uint32_t count, std::uint32_t* words) {
    const EscapeParams params = EscapeParamsOf(settings);
    const EscapeRunFunction run = ActiveEscapeKernel().run;
    const double y = mapping.Y(row);
    EscapeResult results[kPixelsPerRun];
    for (std::uint32_t done = 0; done < count; done += kPixelsPerRun) {
        const std::uint32_t n = count - done < kPixelsPerRun ? count - done : kPixelsPerRun;
        run(params, mapping, y, first + done, n, results);
        for (std::uint32_t i = 0; i < n; ++i) {
            const EscapeResult& r = results[i];
            words[done + i] = r.count == params.detail ? 0u : ColourForEscape(settings.engine, r.count, r.re, r.im);
        }
    }
}

void ComputeImageRows(const ExplorerSettings& settings, const ImageBuffer& buffer,
                      std::uint32_t rowBegin, std::uint32_t rowEnd) {
    const ImageMapping mapping(settings.bounds, buffer.width, buffer.height);
    for (std::uint32_t j = rowBegin; j < rowEnd; ++j) {
        ComputeImageRun(settings, mapping, j, 0, buffer.width, buffer.words + static_cast<std::size_t>(j) * buffer.width);
    }
}

void ComputeImage(const ExplorerSettings& settings, const ImageBuffer& buffer) {
    ComputeImageRows(settings, buffer, 0, buffer.height);
}

const char* ActiveKernelName() { return ActiveEscapeKernel().name; }

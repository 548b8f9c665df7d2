/*
 * Computes a row by handing runs of pixels to the active kernel and colouring each run's results
 * before the next, so that a fixed stack buffer serves a picture of any width.
 */
#include "tools/picture_rows.h"

#include "engine/kernels/kernel_dispatch.h"
#include "engine/palette.h"

namespace {

// Pixels handed to the kernel at a time; their results live on the stack.
constexpr std::uint32_t kPixelsPerRun = 1024;

}  // namespace

PictureRows::PictureRows(const ExplorerSettings& pictureSettings)
    : settings(pictureSettings),
      params(EscapeParamsOf(pictureSettings)),
      mapping(pictureSettings.bounds, pictureSettings.width, pictureSettings.height) {}

void PictureRows::Compute(std::uint32_t row, std::uint32_t* words) const {
    const EscapeRunFunction run = ActiveEscapeKernel().run;
    const double y = mapping.Y(row);
    EscapeResult results[kPixelsPerRun];
    for (std::uint32_t first = 0; first < settings.width; first += kPixelsPerRun) {
        // The last run may be shorter: a width of 2500 gives runs of 1024, 1024 and 452.
        const std::uint32_t count = settings.width - first < kPixelsPerRun ? settings.width - first : kPixelsPerRun;
        run(params, mapping, y, first, count, results);
        for (std::uint32_t i = 0; i < count; ++i) {
            const EscapeResult& r = results[i];
            // A count equal to the detail gets the word 0, black.
            words[first + i] = r.count == params.detail ? 0u : ColourForEscape(settings.engine, r.count, r.re, r.im);
        }
    }
}

#include "engine/image/image.h"

#include "engine/kernels/instruction_sets.h"
#include "engine/mapping.h"

namespace quorrals {

namespace {

// Pixels handed to the kernel at a time: the results live on the stack, so a picture costs no
// allocation beyond its own buffer. A whole row of most pictures, so that the kernel's last lanes
// of a run, which idle while the slowest pixels finish, come once a row.
constexpr std::uint32_t kPixelsPerRun = 2048;

}  // namespace

void ComputeImageRun(const ImageJob& job, std::uint32_t row, std::uint32_t first, std::uint32_t count,
                     std::uint32_t* words) {
    // Each run is coloured on the escape loop's instruction set: the logarithms cost as much as
    // the loop on shallow views.
    const InstructionSet& set = ActiveInstructionSet();
    const EscapeRunFunction run = set.run;
    const ColourRunFunction colour = set.colourRun;
    const double y = job.mapping.Y(row);
    EscapeResult results[kPixelsPerRun];
    for (std::uint32_t done = 0; done < count; done += kPixelsPerRun) {
        const std::uint32_t n = count - done < kPixelsPerRun ? count - done : kPixelsPerRun;
        run(job.params, job.mapping, y, first + done, n, results);
        colour(job.order, job.params.detail, results, n, words + done);
    }
}

void ComputeImageRows(const ImageJob& job, std::uint32_t* words, std::uint32_t rowBegin, std::uint32_t rowEnd) {
    for (std::uint32_t j = rowBegin; j < rowEnd; ++j) {
        ComputeImageRun(job, j, 0, job.width, words + static_cast<std::size_t>(j) * job.width);
    }
}

void ComputeImage(const PictureDescription& picture, std::uint32_t* words) {
    ComputeImageRows(ImageJob(picture), words, 0, picture.height);
}

const char* ActiveKernelName() { return ActiveInstructionSet().name; }

}  // namespace quorrals

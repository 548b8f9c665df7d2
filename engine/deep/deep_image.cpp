#include "engine/deep/deep_image.h"

#include "engine/deep/deep_pixel.h"
#include "engine/deep/deep_row_kernel.h"
#include "engine/kernels/instruction_sets.h"

namespace quorrals {

namespace {

// Pixels handed to the row loop at a time: the results live on the stack.
constexpr std::uint32_t kPixelsPerRun = 1024;

// The deep row loops as a column of the table of instruction sets, kept in this layer: they call
// the deep walk, which lives in quorrals_deep, above the table's quorrals_kernels (and the
// explorer links the kernels without the deep layer). A set without a loop here (SSE2) takes the
// scalar one.
struct DeepRowOfSet {
    InstructionSetId set;
    DeepRowFunction run;
};

constexpr DeepRowOfSet kDeepRows[] = {
    {InstructionSetId::Scalar, DeepRowScalar},
#if defined(QUORRALS_DEEP_AVX2)
    {InstructionSetId::Avx2, DeepRowAvx2},
#endif
};

}  // namespace

void DeepRowScalar(const DeepPlan& plan, const DeepLaneOrbits&, std::uint32_t j, std::uint32_t first,
                   std::uint32_t count, EscapeResult* out, DeepPixelCounts& counts) {
    for (std::uint32_t n = 0; n < count; ++n) out[n] = IterateDeepPixel(plan, first + n, j, &counts);
}

DeepLaneOrbits DeepLaneOrbitsOf(const DeepPlan& plan) {
    return {plan.primary.z,
            plan.primary.length,
            plan.separateRebase ? plan.primary.length : 0,
            plan.separateRebase ? plan.rebase.length : plan.primary.length,
            plan.params.detail,
            DeepSmallSquared(plan)};
}

DeepRowKernel ActiveDeepRowKernel() {
    // The active set is one this processor runs.
    const InstructionSet& set = ActiveInstructionSet();
    for (const DeepRowOfSet& row : kDeepRows)
        if (row.set == set.id) return {set.name, row.run};
    return {"scalar", kDeepRows[0].run};
}

void ComputeDeepImageRun(const DeepPlan& plan, std::uint32_t row, std::uint32_t first, std::uint32_t count,
                         std::uint32_t* words) {
    const DeepRowFunction run = ActiveDeepRowKernel().run;
    const DeepLaneOrbits lanes = DeepLaneOrbitsOf(plan);
    // Coloured on the active set's vectors, as the double engine's pixels are.
    const ColourRunFunction colour = ActiveInstructionSet().colourRun;
    EscapeResult results[kPixelsPerRun];
    DeepPixelCounts counts;
    for (std::uint32_t done = 0; done < count; done += kPixelsPerRun) {
        const std::uint32_t n = count - done < kPixelsPerRun ? count - done : kPixelsPerRun;
        run(plan, lanes, row, first + done, n, results, counts);
        colour(plan.order, plan.params.detail, results, n, words + done);
    }
}

void ComputeDeepImageRows(const DeepPlan& plan, const ImageBuffer& buffer, std::uint32_t rowBegin,
                          std::uint32_t rowEnd) {
    for (std::uint32_t j = rowBegin; j < rowEnd; ++j) {
        // Widened before multiplying, so that the row's offset does not wrap at 32 bits.
        ComputeDeepImageRun(plan, j, 0, buffer.width, buffer.words + static_cast<std::size_t>(j) * buffer.width);
    }
}

}  // namespace quorrals

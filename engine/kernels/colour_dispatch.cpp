/*
 * Looks a colour kernel up by name in a fixed table whose scalar first row is also the fallback.
 */
#include "engine/kernels/colour_dispatch.h"

#include "engine/cpu_features.h"

namespace {

bool Always() { return true; }

// Row 0 must run on every processor, as the fallback returns it without asking supported(); its
// bounds pointer is null.
const ColourKernel kColourKernels[] = {
    {"scalar", ColourRunScalar, nullptr, Always},
#if defined(QUORRALS_X86_COLOUR_KERNELS)
    {"sse2", ColourRunSse2, SmoothBoundsSse2, Always},
    {"avx2", ColourRunAvx2, SmoothBoundsAvx2, CpuSupportsAvx2},
#endif
};

}  // namespace

std::span<const ColourKernel> BuiltColourKernels() { return kColourKernels; }

const ColourKernel& ColourKernelFor(std::string_view escapeKernelName) {
    for (const ColourKernel& kernel : kColourKernels)
        if (escapeKernelName == kernel.name && kernel.supported()) return kernel;
    return kColourKernels[0];
}

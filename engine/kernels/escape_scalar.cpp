#include "engine/kernels/escape_kernel.h"

void EscapeRunScalar(const EscapeParams& params, const ImageMapping& mapping, double y,
                     std::uint32_t first, std::uint32_t count, EscapeResult* out) {
    for (std::uint32_t i = 0; i < count; ++i) out[i] = IterateEscape(params, mapping.X(first + i), y);
}

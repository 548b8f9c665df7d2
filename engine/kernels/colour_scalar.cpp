/*
 * Colours one pixel at a time through ColourForEscape, with no state carried between pixels.
 */
#include "engine/kernels/colour_kernel.h"

#include "engine/palette.h"

namespace quorrals {

void ColourRunScalar(WordOrder order, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                     std::uint32_t* words) {
    for (std::uint32_t i = 0; i < count; ++i) {
        const EscapeResult& r = results[i];
        // With detail 500, a count of 500 gives 0 and re and im go unread.
        words[i] = r.count == detail ? 0u : ColourForEscape(order, r.count, r.re, r.im);
    }
}

}  // namespace quorrals

// The colouring of a run of escape results behind one function type, so that the per-pixel reference
// and the vector versions can stand in for each other and be compared word for word.
#pragma once

#include <cstdint>

#include "engine/escape.h"
#include "engine/word_order.h"

namespace quorrals {

// words[i] becomes 0 when results[i].count == detail (inside), else
// ColourForEscape(order, results[i].count, results[i].re, results[i].im), bit for bit, whatever the
// results hold. Allocates nothing.
using ColourRunFunction = void (*)(WordOrder order, std::uint32_t detail, const EscapeResult* results,
                                   std::uint32_t count, std::uint32_t* words);

// For each result, an interval [low[i], high[i]] that holds SmoothEscapeValue(count, re, im) for any
// logarithm within one unit in the last place of the true one; both not-a-number where the vector
// path leaves the point to ColourForEscape.
using SmoothBoundsFunction = void (*)(const EscapeResult* results, std::uint32_t count, double* low,
                                      double* high);

// The reference: ColourForEscape per pixel.
void ColourRunScalar(WordOrder order, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                     std::uint32_t* words);

#if defined(__x86_64__) || defined(_M_X64)
void ColourRunSse2(WordOrder order, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                   std::uint32_t* words);
void SmoothBoundsSse2(const EscapeResult* results, std::uint32_t count, double* low, double* high);
// Only where CpuSupportsAvx2() holds.
void ColourRunAvx2(WordOrder order, std::uint32_t detail, const EscapeResult* results, std::uint32_t count,
                   std::uint32_t* words);
void SmoothBoundsAvx2(const EscapeResult* results, std::uint32_t count, double* low, double* high);
#endif

}  // namespace quorrals

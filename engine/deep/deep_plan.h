// Everything a deep picture shares between its pixels: the reference orbits at the view's
// reference point (its centre unless named apart) and their tables of skips, made once before the
// rows are computed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/deep/bla_table.h"
#include "engine/deep/deep_view.h"
#include "engine/deep/reference_orbit.h"
#include "engine/escape.h"
#include "engine/word_order.h"

namespace quorrals {

// The deep mode keeps every reference step in memory, with its skips some 180 bytes each.
inline constexpr std::uint32_t kDeepMaxDetail = 1u << 24;

struct DeepPlan {
    DeepView view;
    EscapeParams params;
    WordOrder order;
    // Pixel z_0 is the point itself, c the point plus the constant (the point alone for a Julia
    // set, where c is the constant). Three forms of orbits:
    // - Mandelbrot, constant 0: the orbit of 0 under c = centre, whose Z_1 is the centre itself,
    //   so a pixel starts at index 1 and a rebased one (z = 0 + delta) at index 0 of that orbit;
    // - Mandelbrot with a constant: the centre's orbit under c = centre + constant, and for
    //   rebasing the orbit of 0 under that c;
    // - Julia: the centre's orbit under the constant, and for rebasing the orbit of 0.
    ReferenceOrbit primary;
    ReferenceOrbit rebase;
    BlaTable primaryBla;
    BlaTable rebaseBla;
    // A rebased pixel follows `rebase` (else index 0 of `primary`).
    bool separateRebase;
    std::uint64_t startIndex;  // where a pixel starts on the primary orbit: 1 or 0
    // The skip every pixel takes from startIndex, startSpan steps (none when 0).
    BlaStep startSkip{};
    BlaDoubleStep startSkipDouble{};
    std::uint32_t startSpan = 0;
    // Some pixel offsets lie below the double range: differences start with an exponent of their own.
    bool extended;
    // When false, no pixel skips iterations (for measurements and checks of the skipping).
    bool skipping = true;
    // The orbits' doubles, the primary's and then the rebase orbit's, where the orbits point (the
    // vector kernel reads them so too, DeepLaneOrbits), when the plan owns them; they may lie in
    // memory its owner keeps instead (DeepPlanFromShared).
    std::unique_ptr<double[]> orbitZ;
};

// Makes the orbits and tables; the problem (out of memory) or an empty text. With orbitOf, the
// orbits are that plan's, which must stay alive: a plan of the same reference, precision, escape
// parameters and constant, whose orbits are the same numbers; only the tables are made anew.
std::string PrepareDeepPlan(const DeepView& view, const EscapeParams& escape, WordOrder order, DeepPlan& plan,
                            const DeepPlan* orbitOf = nullptr);

// The start offset of pixel (k, j) from the reference.
FloatExpComplex DeepPixelOffset(const DeepView& view, std::uint32_t k, std::uint32_t j);

}  // namespace quorrals

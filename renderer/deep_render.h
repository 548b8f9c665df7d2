// The renderer's deep mode: the plan of a deep view, made once before its rows are computed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/deep/deep_plan.h"
#include "engine/image/image.h"
#include "renderer/render_options.h"

namespace quorrals {

// The reference orbits and skip tables of a deep request; nullptr with the problem when the
// memory for them cannot be had.
// With orbitOf, the orbits are that plan's (PrepareDeepPlan).
std::unique_ptr<DeepPlan> PrepareDeepRender(const RenderRequest& request, std::string& problem,
                                            const DeepPlan* orbitOf = nullptr);

// The line --verbose prints: "mode: double (kernel avx2)" or "mode: deep, 3392-bit reference, orbit of
// 1234 steps in 0.05 s". plan is nullptr for the double mode.
std::string RenderModeLine(const RenderRequest& request, const DeepPlan* plan, double orbitSeconds);

}  // namespace quorrals

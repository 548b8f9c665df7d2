/*
 * Builds the plan of a deep view, handing failures back as text beside a null pointer, and words
 * the line that tells whether a render runs in plain doubles or in deep mode.
 */
#include "renderer/deep_render.h"

#include <cstdio>
#include <new>

#include "engine/deep/deep_image.h"

namespace quorrals {

std::unique_ptr<DeepPlan> PrepareDeepRender(const RenderRequest& request, std::string& problem,
                                            const DeepPlan* orbitOf) {
    std::unique_ptr<DeepPlan> plan(new (std::nothrow) DeepPlan);
    if (!plan) {
        problem = "not enough memory for the deep view";
        return nullptr;
    }
    problem = PrepareDeepPlan(request.deepView, request.picture.escape, request.picture.order, *plan, orbitOf);
    if (!problem.empty()) return nullptr;
    return plan;
}

std::string RenderModeLine(const RenderRequest& request, const DeepPlan* plan, double orbitSeconds) {
    if (plan == nullptr) return std::string("mode: double (kernel ") + ActiveKernelName() + ")\n";
    char text[160];
    // The orbit's length counts its points, one more than its steps: a length of 1235 prints 1234,
    // and an empty orbit prints 0.
    std::snprintf(text, sizeof text, "mode: deep, %d-bit reference, orbit of %llu steps in %.3f s\n",
                  DeepPrecisionBits(request.deepView),
                  static_cast<unsigned long long>(plan->primary.length > 0 ? plan->primary.length - 1 : 0),
                  orbitSeconds);
    return text;
}

}  // namespace quorrals

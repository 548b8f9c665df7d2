#include "engine/deep/deep_plan.h"

#include <new>

namespace {

// Below this the pixel offsets (delta_c) are no longer normal doubles with room to spare.
constexpr std::int64_t kExtendedBelowExponent = -960;

const char* kOutOfMemory = "not enough memory for the reference orbit of the deep view";

// new[] aligns doubles to 16 bytes, as the vector kernel's paired loads need.
bool LayOutLanes(DeepPlan& plan) {
    const std::uint64_t total = plan.primary.length + plan.rebase.length;
    plan.laneZ.reset(new (std::nothrow) double[2 * total]);
    if (!plan.laneZ) return false;
    std::uint64_t u = 0;
    for (const ReferenceOrbit* orbit : {&plan.primary, &plan.rebase}) {
        for (std::uint64_t t = 0; t < orbit->length; ++t, ++u) {
            plan.laneZ[2 * u] = orbit->re[t];
            plan.laneZ[2 * u + 1] = orbit->im[t];
        }
    }
    return true;
}

}  // namespace

FloatExpComplex DeepPixelOffset(const DeepView& view, std::uint32_t k, std::uint32_t j) {
    const double kk = 2.0 * k - static_cast<double>(view.width);
    const double jj = 2.0 * j - static_cast<double>(view.height);
    return {FxMul(FxFromDouble(kk), view.halfStepX), FxMul(FxFromDouble(jj), view.halfStepY)};
}

std::string PrepareDeepPlan(const DeepView& view, const ExplorerSettings& settings, DeepPlan& plan) {
    plan.view = view;
    plan.params = EscapeParamsOf(settings);
    plan.engine = settings.engine;
    const int limbs = view.centre.re.limbs;
    const FixedComplex constant = view.exactConstant ? view.constant
                                                     : FixedComplex{FixedFromDouble(settings.constantReal, limbs),
                                                                    FixedFromDouble(settings.constantImag, limbs)};
    const FixedComplex zero{FixedZero(limbs), FixedZero(limbs)};
    const bool constantZero = FixedIsZero(constant.re) && FixedIsZero(constant.im);
    const std::uint64_t detail = plan.params.detail;
    // The farthest pixel from the centre bounds |delta_c|.
    const FloatExpComplex corner = DeepPixelOffset(view, 0, 0);
    const FloatExp reach = FxAbs(corner);
    const FloatExp none{0.0, 0};
    const bool withC = plan.params.usePoint;
    const FloatExp deltaCMax = withC ? reach : none;
    plan.extended = FxMin(view.halfStepX, view.halfStepY).e < kExtendedBelowExponent;
    if (withC && constantZero) {
        plan.startIndex = 1;
        plan.separateRebase = false;
        if (!ComputeReferenceOrbit(zero, view.centre, detail + 2, plan.primary)) return kOutOfMemory;
        if (!BuildBlaTable(plan.primary, true, reach, plan.primaryBla)) return kOutOfMemory;
    } else {
        const FixedComplex c = withC ? FixedComplex{FixedAdd(view.centre.re, constant.re),
                                                    FixedAdd(view.centre.im, constant.im)}
                                     : constant;
        plan.startIndex = 0;
        plan.separateRebase = true;
        if (!ComputeReferenceOrbit(view.centre, c, detail + 1, plan.primary)) return kOutOfMemory;
        if (!ComputeReferenceOrbit(zero, c, detail + 1, plan.rebase)) return kOutOfMemory;
        if (!BuildBlaTable(plan.primary, withC, deltaCMax, plan.primaryBla)) return kOutOfMemory;
        if (!BuildBlaTable(plan.rebase, withC, deltaCMax, plan.rebaseBla)) return kOutOfMemory;
    }
    plan.startSkip = CommonStartSkip(plan.primary, plan.primaryBla, withC, plan.startIndex, reach, deltaCMax,
                                     plan.params.detail, plan.startSpan);
    plan.startSkipDouble = BlaDoubleStepOf(plan.startSkip);
    return LayOutLanes(plan) ? "" : kOutOfMemory;
}

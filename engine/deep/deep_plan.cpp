#include "engine/deep/deep_plan.h"

#include <new>

namespace quorrals {

namespace {

// Below this the pixel offsets (delta_c) are no longer normal doubles with room to spare.
constexpr std::int64_t kExtendedBelowExponent = -960;

const char* kOutOfMemory = "not enough memory for the reference orbit of the deep view";

// One block for both orbits, each entry's two doubles side by side: new[] aligns them to 16 bytes,
// as the vector kernel's paired loads need. Pages past an orbit that ends early are never touched.
bool ReserveOrbits(DeepPlan& plan, std::uint64_t entries) {
    plan.orbitZ.reset(new (std::nothrow) double[2 * entries]);
    return plan.orbitZ != nullptr;
}

}  // namespace

FloatExpComplex DeepPixelOffset(const DeepView& view, std::uint32_t k, std::uint32_t j) {
    const double kk = 2.0 * k - static_cast<double>(view.width);
    const double jj = 2.0 * j - static_cast<double>(view.height);
    // The centre's own offset is 0 for the centre's orbit, which leaves the sum exact.
    return {FxAdd(view.centreOffset.re, FxMul(FxFromDouble(kk), view.halfStepX)),
            FxAdd(view.centreOffset.im, FxMul(FxFromDouble(jj), view.halfStepY))};
}

std::string PrepareDeepPlan(const DeepView& view, const EscapeParams& escape, WordOrder order, DeepPlan& plan,
                            const DeepPlan* orbitOf) {
    plan.view = view;
    plan.params = escape;
    plan.order = order;
    const int limbs = view.centre.re.limbs;
    const FixedComplex constant = view.exactConstant ? view.constant
                                                     : FixedComplex{FixedFromDouble(escape.constantReal, limbs),
                                                                    FixedFromDouble(escape.constantImag, limbs)};
    const FixedComplex zero{FixedZero(limbs), FixedZero(limbs)};
    const bool constantZero = FixedIsZero(constant.re) && FixedIsZero(constant.im);
    const std::uint64_t detail = plan.params.detail;
    // The farthest corner from the reference bounds |delta_c| (all four alike about the centre).
    FloatExp reach{0.0, 0};
    for (std::uint32_t k : {0u, view.width}) {
        for (std::uint32_t j : {0u, view.height}) reach = FxMax(reach, FxAbs(DeepPixelOffset(view, k, j)));
    }
    const FloatExp none{0.0, 0};
    const bool withC = plan.params.usePoint;
    const FloatExp deltaCMax = withC ? reach : none;
    plan.extended = FxMin(view.halfStepX, view.halfStepY).e < kExtendedBelowExponent;
    plan.startIndex = withC && constantZero ? 1 : 0;
    plan.separateRebase = !(withC && constantZero);
    if (orbitOf != nullptr) {
        // The orbits of the same reference at the same precision, kept by another plan.
        plan.primary = orbitOf->primary;
        plan.rebase = orbitOf->rebase;
    } else if (!plan.separateRebase) {
        if (!ReserveOrbits(plan, detail + 2)) return kOutOfMemory;
        if (!ComputeReferenceOrbit(zero, view.reference, detail + 2, plan.orbitZ.get(), plan.primary)) {
            return kOutOfMemory;
        }
        plan.rebase = ReferenceOrbit{};
    } else {
        const FixedComplex c = withC ? FixedComplex{FixedAdd(view.reference.re, constant.re),
                                                    FixedAdd(view.reference.im, constant.im)}
                                     : constant;
        if (!ReserveOrbits(plan, 2 * (detail + 1))) return kOutOfMemory;
        if (!ComputeReferenceOrbit(view.reference, c, detail + 1, plan.orbitZ.get(), plan.primary)) return kOutOfMemory;
        double* const rebaseZ = plan.orbitZ.get() + 2 * plan.primary.length;
        if (!ComputeReferenceOrbit(zero, c, detail + 1, rebaseZ, plan.rebase)) return kOutOfMemory;
    }
    if (!plan.separateRebase) {
        if (!BuildBlaTable(plan.primary, true, reach, plan.primaryBla)) return kOutOfMemory;
    } else {
        if (!BuildBlaTable(plan.primary, withC, deltaCMax, plan.primaryBla)) return kOutOfMemory;
        if (!BuildBlaTable(plan.rebase, withC, deltaCMax, plan.rebaseBla)) return kOutOfMemory;
    }
    plan.startSkip = CommonStartSkip(plan.primary, plan.primaryBla, withC, plan.startIndex, reach, deltaCMax,
                                     plan.params.detail, plan.startSpan);
    plan.startSkipDouble = BlaDoubleStepOf(plan.startSkip);
    // Where every difference fits a double, the skips' doubles are all the walk reads.
    if (!plan.extended) {
        for (BlaTable* table : {&plan.primaryBla, &plan.rebaseBla}) {
            table->levels.clear();
            table->ownLevels.clear();
        }
    }
    return "";
}

}  // namespace quorrals

#include "engine/deep/deep_pixel.h"

#include <bit>
#include <limits>

#include "engine/deep/deep_row_kernel.h"

namespace {

// A difference moves to plain doubles once it reaches 2^-400 (its square then stays a normal
// double), and back below 2^-450 where the view's offsets need an exponent of their own.
constexpr std::int64_t kToDoubleExponent = -400;
// Only where |Z| < 2^-395 can |Z + delta| fall below |delta| for a difference below 2^-400.
constexpr double kTinyZSquared = 0x1p-790;

std::int64_t MagnitudeExponent(FloatExp a) {
    return a.m == 0.0 ? std::numeric_limits<std::int64_t>::min() : a.e;
}

const ReferenceOrbit& OrbitOf(const DeepPlan& plan, const DeepWalk& w) { return w.onRebase ? plan.rebase : plan.primary; }
const BlaTable& TableOf(const DeepPlan& plan, const DeepWalk& w) { return w.onRebase ? plan.rebaseBla : plan.primaryBla; }

// z = 0 + delta at the start of the orbit of 0.
void Rebase(const DeepPlan& plan, DeepWalk& w) {
    if (plan.separateRebase) w.onRebase = true;
    w.t = 0;
    ++w.counts.rebased;
}

// The longest stretch from index t that fits in the remaining iterations and holds for the
// difference; nullptr when none does. A stretch's radius is at most that of its first half, so
// where the shortest one from t fails, all fail (the common case where the reference comes near 0).
template <class Step, class Fits>
const Step* FindSkip(const std::vector<const Step*>& levels, const std::vector<std::uint64_t>& sizes,
                     std::uint64_t t, std::uint32_t remaining, Fits fits, std::uint32_t& span) {
    int top = static_cast<int>(levels.size());
    if (t != 0 && std::countr_zero(t) < top) top = std::countr_zero(t);
    if (top < 1 || remaining < 2 || (t >> 1) >= sizes[0] || !fits(levels[0][t >> 1])) return nullptr;
    for (int k = top; k >= 1; --k) {
        const std::uint64_t length = std::uint64_t{1} << k;
        const std::uint64_t index = t >> k;
        if (length > remaining || index >= sizes[k - 1]) continue;
        const Step& s = levels[k - 1][index];
        if (fits(s)) {
            span = static_cast<std::uint32_t>(length);
            return &s;
        }
    }
    return nullptr;
}

// The plan's common first skip, for a pixel still at its start.
bool AtStartSkip(const DeepPlan& plan, const DeepWalk& w, std::uint32_t& span) {
    if (!plan.skipping || plan.startSpan == 0 || w.i != 0 || w.onRebase || w.t != plan.startIndex) return false;
    span = plan.startSpan;
    return true;
}

enum class Outcome { Done, Switch, Plain, Continue };

// What follows a step in doubles: the escape test on z = Z + delta, rebasing, and the move to an
// exponent of its own for a difference that shrank below the doubles' room.
Outcome AfterDoubleStep(const DeepPlan& plan, DeepWalk& w) {
    const ReferenceOrbit& orbit = OrbitOf(plan, w);
    w.zr = orbit.Re(w.t) + w.dr;
    w.zi = orbit.Im(w.t) + w.di;
    const double zz = w.zr * w.zr + w.zi * w.zi;
    if (!(zz <= kBailout)) return Outcome::Done;
    double after = w.dr * w.dr + w.di * w.di;
    if (zz < after || w.t + 1 >= orbit.length) {
        w.dr = w.zr;
        w.di = w.zi;
        Rebase(plan, w);
        after = zz;
    }
    if (plan.extended && after < kDeepToExtendedSquared) {
        w.dX = {FxFromDouble(w.dr), FxFromDouble(w.di)};
        w.extended = true;
        return Outcome::Switch;
    }
    return Outcome::Continue;
}

// Steps in doubles until the pixel is done, its difference needs an exponent again, or (with
// stopAtPlain) a plain step with no skip in reach comes.
Outcome DoubleSteps(const DeepPlan& plan, DeepWalk& w, bool stopAtPlain) {
    const std::uint32_t detail = plan.params.detail;
    while (w.i < detail) {
        const ReferenceOrbit& orbit = OrbitOf(plan, w);
        const double Zr = orbit.Re(w.t);
        const double Zi = orbit.Im(w.t);
        const double dd = w.dr * w.dr + w.di * w.di;
        const bool nearSkip = plan.skipping && dd < kDeepOneStepFactor * (Zr * Zr + Zi * Zi);
        std::uint32_t span = 0;
        const BlaDoubleStep* skip = AtStartSkip(plan, w, span) ? &plan.startSkipDouble : nullptr;
        // The vector loop hands back every difference below its bound, so only those above it go there.
        if (skip == nullptr && stopAtPlain && !nearSkip && !(dd < DeepSmallSquared(plan))) return Outcome::Plain;
        if (skip == nullptr && nearSkip) {
            const BlaTable& table = TableOf(plan, w);
            skip = FindSkip(table.doubles, table.sizes, w.t, detail - w.i,
                            [dd](const BlaDoubleStep& s) { return dd < s.radiusSquared; }, span);
        }
        if (skip != nullptr) {
            const double nr = (skip->ar * w.dr - skip->ai * w.di) + (skip->br * w.dcr - skip->bi * w.dci);
            const double ni = (skip->ar * w.di + skip->ai * w.dr) + (skip->br * w.dci + skip->bi * w.dcr);
            w.dr = nr;
            w.di = ni;
            w.t += span;
            w.i += span;
            w.counts.skipped += span;
        } else {
            // (2Z + delta) delta + delta_c
            const double tr = 2.0 * Zr + w.dr;
            const double ti = 2.0 * Zi + w.di;
            const double nr = (tr * w.dr - ti * w.di) + w.dcr;
            const double ni = (tr * w.di + ti * w.dr) + w.dci;
            w.dr = nr;
            w.di = ni;
            ++w.t;
            ++w.i;
            ++w.counts.stepped;
        }
        const Outcome next = AfterDoubleStep(plan, w);
        if (next != Outcome::Continue) return next;
    }
    return Outcome::Done;
}

bool FitsExtended(FloatExp dd, const BlaStep& s) { return FxLessMagnitude(dd, FxMul(s.radius, s.radius)); }

// Rebasing with the difference's own exponent, where only a tiny Z or the orbit's end can call for it.
void RebaseExtendedIfNeeded(const DeepPlan& plan, DeepWalk& w) {
    const ReferenceOrbit& orbit = OrbitOf(plan, w);
    const double Zr = orbit.Re(w.t);
    const double Zi = orbit.Im(w.t);
    const bool atEnd = w.t + 1 >= orbit.length;
    if (!atEnd && !(Zr * Zr + Zi * Zi < kTinyZSquared)) return;
    const FloatExpComplex exact = orbit.Exact(w.t);
    const FloatExpComplex z{FxAdd(exact.re, w.dX.re), FxAdd(exact.im, w.dX.im)};
    if (atEnd || FxLessMagnitude(FxNormSquared(z), FxNormSquared(w.dX))) {
        w.dX = z;
        Rebase(plan, w);
    }
}

// Steps with an exponent of its own; Done, or Switch once doubles hold the difference again.
Outcome ExtendedSteps(const DeepPlan& plan, DeepWalk& w) {
    const std::uint32_t detail = plan.params.detail;
    while (w.i < detail) {
        const ReferenceOrbit& orbit = OrbitOf(plan, w);
        const FloatExpComplex Z = orbit.Exact(w.t);
        const FloatExp dd = FxNormSquared(w.dX);
        std::uint32_t span = 0;
        const BlaStep* skip = AtStartSkip(plan, w, span) ? &plan.startSkip : nullptr;
        if (skip == nullptr && plan.skipping && FxLessMagnitude(dd, FxMul(FxFromDouble(kDeepOneStepFactor), FxNormSquared(Z)))) {
            const BlaTable& table = TableOf(plan, w);
            skip = FindSkip(table.levels, table.sizes, w.t, detail - w.i,
                            [dd](const BlaStep& s) { return FitsExtended(dd, s); }, span);
        }
        if (skip != nullptr) {
            w.dX = FxComplexAdd(FxComplexMul(skip->a, w.dX), FxComplexMul(skip->b, w.dcX));
            w.t += span;
            w.i += span;
            w.counts.skipped += span;
        } else {
            const FloatExpComplex twiceZPlusDelta{FxAdd(FxScale(Z.re, 1), w.dX.re), FxAdd(FxScale(Z.im, 1), w.dX.im)};
            w.dX = FxComplexAdd(FxComplexMul(twiceZPlusDelta, w.dX), w.dcX);
            ++w.t;
            ++w.i;
            ++w.counts.stepped;
        }
        const ReferenceOrbit& now = OrbitOf(plan, w);
        w.zr = now.Re(w.t) + FxToDouble(w.dX.re);
        w.zi = now.Im(w.t) + FxToDouble(w.dX.im);
        const double zz = w.zr * w.zr + w.zi * w.zi;
        if (!(zz <= kBailout)) return Outcome::Done;
        RebaseExtendedIfNeeded(plan, w);
        if (MagnitudeExponent(w.dX.re) >= kToDoubleExponent || MagnitudeExponent(w.dX.im) >= kToDoubleExponent) {
            w.dr = FxToDouble(w.dX.re);
            w.di = FxToDouble(w.dX.im);
            w.extended = false;
            return Outcome::Switch;
        }
    }
    return Outcome::Done;
}

}  // namespace

double DeepSmallSquared(const DeepPlan& plan) {
    // A skip's threshold, kDeepOneStepFactor |Z|^2, stays below 4 kDeepOneStepFactor while |Z|^2 <= 4.
    if (plan.skipping) return 4.0 * kDeepOneStepFactor;
    return plan.extended ? kDeepToExtendedSquared : 0.0;
}

namespace {

// The start difference of pixel (k, j) with an exponent of its own, where the view needs it.
void StartExtended(const DeepPlan& plan, std::uint32_t k, std::uint32_t j, DeepWalk& w) {
    const FloatExpComplex offset = DeepPixelOffset(plan.view, k, j);
    const FloatExpComplex noC{{0.0, 0}, {0.0, 0}};
    w.dX = offset;
    w.dr = FxToDouble(offset.re);
    w.di = FxToDouble(offset.im);
    w.dcX = plan.params.usePoint ? offset : noC;
    w.dcr = FxToDouble(w.dcX.re);
    w.dci = FxToDouble(w.dcX.im);
    w.extended = MagnitudeExponent(offset.re) < kToDoubleExponent && MagnitudeExponent(offset.im) < kToDoubleExponent;
}

// The same in doubles, where every offset is a normal double (or 0): the products of the pixel's
// factors and the half steps as doubles round as DeepPixelOffset's do.
void StartInDoubles(const DeepPlan& plan, std::uint32_t k, std::uint32_t j, DeepWalk& w) {
    const double kk = 2.0 * k - static_cast<double>(plan.view.width);
    const double jj = 2.0 * j - static_cast<double>(plan.view.height);
    w.dr = kk * FxToDouble(plan.view.halfStepX);
    w.di = jj * FxToDouble(plan.view.halfStepY);
    w.dcr = plan.params.usePoint ? w.dr : 0.0;
    w.dci = plan.params.usePoint ? w.di : 0.0;
    w.dX = w.dcX = FloatExpComplex{{0.0, 0}, {0.0, 0}};
    w.extended = false;
}

}  // namespace

bool StartDeepWalk(const DeepPlan& plan, std::uint32_t k, std::uint32_t j, DeepWalk& w) {
    w.t = plan.startIndex;
    w.i = 0;
    w.onRebase = false;
    w.counts = DeepPixelCounts{};
    if (plan.extended) {
        StartExtended(plan, k, j, w);
    } else {
        StartInDoubles(plan, k, j, w);
    }
    // The start value, z_0 = Z + delta, is tested like the result of a step.
    const ReferenceOrbit& orbit = plan.primary;
    w.zr = orbit.Re(w.t) + w.dr;
    w.zi = orbit.Im(w.t) + w.di;
    const double zz = w.zr * w.zr + w.zi * w.zi;
    if (!(zz <= kBailout)) return true;
    if (w.extended) {
        RebaseExtendedIfNeeded(plan, w);
    } else if (zz < w.dr * w.dr + w.di * w.di || w.t + 1 >= orbit.length) {
        w.dr = w.zr;
        w.di = w.zi;
        Rebase(plan, w);
    }
    return false;
}

bool ContinueDeepWalk(const DeepPlan& plan, DeepWalk& w, bool stopAtPlainStep) {
    for (;;) {
        const Outcome outcome = w.extended ? ExtendedSteps(plan, w) : DoubleSteps(plan, w, stopAtPlainStep);
        if (outcome == Outcome::Done) return true;
        if (outcome == Outcome::Plain) return false;
    }
}

bool FinishPlainStep(const DeepPlan& plan, DeepWalk& w) {
    if (AfterDoubleStep(plan, w) == Outcome::Done) return true;
    return ContinueDeepWalk(plan, w, true);
}

EscapeResult IterateDeepPixel(const DeepPlan& plan, std::uint32_t k, std::uint32_t j, DeepPixelCounts* counts) {
    DeepWalk w;
    if (!StartDeepWalk(plan, k, j, w)) ContinueDeepWalk(plan, w, false);
    if (counts != nullptr) {
        counts->stepped += w.counts.stepped;
        counts->skipped += w.counts.skipped;
        counts->rebased += w.counts.rebased;
    }
    return {w.i, w.zr, w.zi};
}

#include "engine/deep/deep_pixel.h"

#include <bit>
#include <limits>

#include "engine/deep/deep_row_kernel.h"

namespace quorrals {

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

// The two forms of a pixel's difference, which the steps below are written over: doubles while
// they hold it, and an exponent of its own (with the skips' exact steps) below that. The steps
// move a copy of the difference, which the compiler keeps in registers, and store it on leaving.
template <class T>
struct DeltaForm;

template <>
struct DeltaForm<double> {
    using Skip = BlaDoubleStep;
    static Complex<double>& Delta(DeepWalk& w) { return w.d; }
    static Complex<double> DeltaC(const DeepWalk& w) { return w.dc; }
    static Complex<double> Reference(const ReferenceOrbit& orbit, std::uint64_t t) { return {orbit.Re(t), orbit.Im(t)}; }
    static double ToDouble(double v) { return v; }
    static const Skip& StartSkip(const DeepPlan& plan) { return plan.startSkipDouble; }
    static const std::vector<const Skip*>& Levels(const BlaTable& table) { return table.doubles; }
    static double RadiusSquared(const Skip& s) { return s.radiusSquared; }
    // A difference in doubles may come near the size of Z anywhere on the orbit.
    static bool MayPassZ(const ReferenceOrbit&, std::uint64_t) { return true; }
    // z = Z + delta, as the escape test has just computed it.
    static Complex<double> PixelZ(const ReferenceOrbit&, const DeepWalk& w, Complex<double>) { return {w.zr, w.zi}; }
    // The difference shrank below the doubles' room, where the view's offsets need an exponent.
    static bool LeavesForm(const DeepPlan& plan, Complex<double> d) {
        return plan.extended && Norm(d) < kDeepToExtendedSquared;
    }
    static void Switch(DeepWalk& w, Complex<double> d) {
        w.dX = {FxFromDouble(d.re), FxFromDouble(d.im)};
        w.extended = true;
    }
};

template <>
struct DeltaForm<FloatExp> {
    using Skip = BlaStep;
    static FloatExpComplex& Delta(DeepWalk& w) { return w.dX; }
    static FloatExpComplex DeltaC(const DeepWalk& w) { return w.dcX; }
    static FloatExpComplex Reference(const ReferenceOrbit& orbit, std::uint64_t t) { return orbit.Exact(t); }
    static double ToDouble(FloatExp v) { return FxToDouble(v); }
    static const Skip& StartSkip(const DeepPlan& plan) { return plan.startSkip; }
    static const std::vector<const Skip*>& Levels(const BlaTable& table) { return table.levels; }
    static FloatExp RadiusSquared(const Skip& s) { return s.radius * s.radius; }
    // A difference below 2^-400 can pass |Z| only where Z comes that close to 0.
    static bool MayPassZ(const ReferenceOrbit& orbit, std::uint64_t t) {
        return orbit.Re(t) * orbit.Re(t) + orbit.Im(t) * orbit.Im(t) < kTinyZSquared;
    }
    static FloatExpComplex PixelZ(const ReferenceOrbit& orbit, const DeepWalk& w, FloatExpComplex d) {
        return orbit.Exact(w.t) + d;
    }
    // The difference grew back into the doubles' room.
    static bool LeavesForm(const DeepPlan&, FloatExpComplex d) {
        return MagnitudeExponent(d.re) >= kToDoubleExponent || MagnitudeExponent(d.im) >= kToDoubleExponent;
    }
    static void Switch(DeepWalk& w, FloatExpComplex d) {
        w.d = {FxToDouble(d.re), FxToDouble(d.im)};
        w.extended = false;
    }
};

// Rebasing, where the pixel's z comes closer to 0 than its difference d or the reference ends.
template <class T>
void RebaseIfNeeded(const DeepPlan& plan, DeepWalk& w, Complex<T>& d) {
    using Form = DeltaForm<T>;
    const ReferenceOrbit& orbit = OrbitOf(plan, w);
    const bool atEnd = w.t + 1 >= orbit.length;
    if (!atEnd && !Form::MayPassZ(orbit, w.t)) return;
    const Complex<T> z = Form::PixelZ(orbit, w, d);
    if (atEnd || Norm(z) < Norm(d)) {
        d = z;
        Rebase(plan, w);
    }
}

// What follows a step to difference d: the escape test on z = Z + d, rebasing, and the move to
// the other form of the difference where this one no longer suits it.
template <class T>
Outcome AfterStep(const DeepPlan& plan, DeepWalk& w, Complex<T>& d) {
    using Form = DeltaForm<T>;
    const ReferenceOrbit& orbit = OrbitOf(plan, w);
    w.zr = orbit.Re(w.t) + Form::ToDouble(d.re);
    w.zi = orbit.Im(w.t) + Form::ToDouble(d.im);
    const double zz = w.zr * w.zr + w.zi * w.zi;
    if (!(zz <= kBailout)) return Outcome::Done;
    RebaseIfNeeded<T>(plan, w, d);
    if (!Form::LeavesForm(plan, d)) return Outcome::Continue;
    Form::Switch(w, d);
    return Outcome::Switch;
}

// Steps from difference d until the pixel is done, its difference changes form, or (with
// stopAtPlain, for differences in doubles) a plain step with no skip in reach comes.
template <class T>
Outcome StepsFrom(const DeepPlan& plan, DeepWalk& w, bool stopAtPlain, Complex<T>& d) {
    using Form = DeltaForm<T>;
    const std::uint32_t detail = plan.params.detail;
    const Complex<T> dc = Form::DeltaC(w);
    while (w.i < detail) {
        const ReferenceOrbit& orbit = OrbitOf(plan, w);
        const Complex<T> Z = Form::Reference(orbit, w.t);
        const T dd = Norm(d);
        const bool nearSkip = plan.skipping && dd < kDeepOneStepFactor * Norm(Z);
        std::uint32_t span = 0;
        const typename Form::Skip* skip = AtStartSkip(plan, w, span) ? &Form::StartSkip(plan) : nullptr;
        // The vector loop hands back every difference below its bound, so only those above it go there.
        if (skip == nullptr && stopAtPlain && !nearSkip && !(dd < DeepSmallSquared(plan))) return Outcome::Plain;
        if (skip == nullptr && nearSkip) {
            const BlaTable& table = TableOf(plan, w);
            skip = FindSkip(Form::Levels(table), table.sizes, w.t, detail - w.i,
                            [dd](const typename Form::Skip& s) { return dd < Form::RadiusSquared(s); }, span);
        }
        if (skip != nullptr) {
            d = skip->a * d + skip->b * dc;
            w.t += span;
            w.i += span;
            w.counts.skipped += span;
        } else {
            d = (2.0 * Z + d) * d + dc;
            ++w.t;
            ++w.i;
            ++w.counts.stepped;
        }
        const Outcome next = AfterStep<T>(plan, w, d);
        if (next != Outcome::Continue) return next;
    }
    return Outcome::Done;
}

template <class T>
Outcome Steps(const DeepPlan& plan, DeepWalk& w, bool stopAtPlain) {
    Complex<T> d = DeltaForm<T>::Delta(w);
    const Outcome outcome = StepsFrom<T>(plan, w, stopAtPlain, d);
    DeltaForm<T>::Delta(w) = d;
    return outcome;
}

// Kept apart from the loop in doubles: each loop is then laid out as well as on its own.
#if defined(_MSC_VER) && !defined(__clang__)
__declspec(noinline)
#else
__attribute__((noinline))
#endif
Outcome StepsWithExponent(const DeepPlan& plan, DeepWalk& w) { return Steps<FloatExp>(plan, w, false); }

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
    w.d = {FxToDouble(offset.re), FxToDouble(offset.im)};
    w.dcX = plan.params.usePoint ? offset : noC;
    w.dc = {FxToDouble(w.dcX.re), FxToDouble(w.dcX.im)};
    w.extended = MagnitudeExponent(offset.re) < kToDoubleExponent && MagnitudeExponent(offset.im) < kToDoubleExponent;
}

// The same in doubles, where every offset is a normal double (or 0): the products of the pixel's
// factors and the half steps as doubles round as DeepPixelOffset's do, and so does the sum with the
// centre's offset from the reference (0 for the centre's own orbit, which adds nothing).
void StartInDoubles(const DeepPlan& plan, std::uint32_t k, std::uint32_t j, DeepWalk& w) {
    const double kk = 2.0 * k - static_cast<double>(plan.view.width);
    const double jj = 2.0 * j - static_cast<double>(plan.view.height);
    const FloatExpComplex& centre = plan.view.centreOffset;
    w.d = {FxToDouble(centre.re) + kk * FxToDouble(plan.view.halfStepX),
           FxToDouble(centre.im) + jj * FxToDouble(plan.view.halfStepY)};
    w.dc = plan.params.usePoint ? w.d : Complex<double>{0.0, 0.0};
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
    w.zr = orbit.Re(w.t) + w.d.re;
    w.zi = orbit.Im(w.t) + w.d.im;
    const double zz = w.zr * w.zr + w.zi * w.zi;
    if (!(zz <= kBailout)) return true;
    if (w.extended) {
        RebaseIfNeeded<FloatExp>(plan, w, w.dX);
    } else {
        RebaseIfNeeded<double>(plan, w, w.d);
    }
    return false;
}

bool ContinueDeepWalk(const DeepPlan& plan, DeepWalk& w, bool stopAtPlainStep) {
    for (;;) {
        // Only differences in doubles go to the vector loop's plain steps.
        const Outcome outcome = w.extended ? StepsWithExponent(plan, w) : Steps<double>(plan, w, stopAtPlainStep);
        if (outcome == Outcome::Done) return true;
        if (outcome == Outcome::Plain) return false;
    }
}

bool FinishPlainStep(const DeepPlan& plan, DeepWalk& w) {
    if (AfterStep<double>(plan, w, w.d) == Outcome::Done) return true;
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

}  // namespace quorrals

#include "engine/deep/deep_pixel.h"

#include <limits>

namespace {

// A difference moves to plain doubles once it reaches 2^-400 (its square then stays a normal
// double), and back below 2^-450 where the view's offsets need an exponent of their own.
constexpr std::int64_t kToDoubleExponent = -400;
constexpr double kToExtendedSquared = 0x1p-900;
// Only where |Z| < 2^-395 can |Z + delta| fall below |delta| for a difference below 2^-400.
constexpr double kTinyZSquared = 0x1p-790;
// |delta| within the radius of one step, eps |2 Z|: no longer stretch fits otherwise.
constexpr double kOneStepFactor = 4.0 * kBlaEpsilon * kBlaEpsilon;

std::int64_t MagnitudeExponent(FloatExp a) {
    return a.m == 0.0 ? std::numeric_limits<std::int64_t>::min() : a.e;
}

int LowestSetBit(std::uint64_t v) {
    int n = 0;
    while ((v & 1u) == 0 && n < 63) {
        v >>= 1;
        ++n;
    }
    return n;
}

struct Walk {
    const DeepPlan& plan;
    const ReferenceOrbit* orbit;
    const BlaTable* bla;
    std::uint64_t t;
    std::uint32_t i;
    FloatExpComplex dX;  // the difference while it needs an exponent of its own
    double dr;           // the difference in doubles
    double di;
    FloatExpComplex dcX;
    double dcr;
    double dci;
    double zr;
    double zi;
    DeepPixelCounts counts;

    void Rebase() {
        if (!plan.params.usePoint) {
            orbit = &plan.rebase;
            bla = &plan.rebaseBla;
        }
        t = 0;
        ++counts.rebased;
    }
};

// The longest stretch from index t that fits in the remaining iterations and holds for the
// difference; nullptr when none does.
template <class Fits>
const BlaStep* FindSkip(const BlaTable& bla, std::uint64_t t, std::uint32_t remaining, Fits fits,
                        std::uint32_t& span) {
    int top = static_cast<int>(bla.levels.size());
    if (t != 0 && LowestSetBit(t) < top) top = LowestSetBit(t);
    for (int k = top; k >= 1; --k) {
        const std::uint64_t length = std::uint64_t{1} << k;
        const std::uint64_t index = t >> k;
        if (length > remaining || index >= bla.sizes[k - 1]) continue;
        const BlaStep& s = bla.levels[k - 1][index];
        if (fits(s)) {
            span = static_cast<std::uint32_t>(length);
            return &s;
        }
    }
    return nullptr;
}

// Steps in doubles; true when the pixel is done, false when its difference needs an exponent again.
bool DoubleSteps(Walk& w) {
    const std::uint32_t detail = w.plan.params.detail;
    while (w.i < detail) {
        const double* zre = w.orbit->re.get();
        const double* zim = w.orbit->im.get();
        const double Zr = zre[w.t];
        const double Zi = zim[w.t];
        const double dd = w.dr * w.dr + w.di * w.di;
        const BlaStep* skip = nullptr;
        std::uint32_t span = 0;
        if (w.plan.skipping && dd < kOneStepFactor * (Zr * Zr + Zi * Zi)) {
            skip = FindSkip(*w.bla, w.t, detail - w.i, [dd](const BlaStep& s) { return dd < s.radiusSquared; }, span);
        }
        if (skip != nullptr) {
            const double ar = FxToDouble(skip->a.re), ai = FxToDouble(skip->a.im);
            const double br = FxToDouble(skip->b.re), bi = FxToDouble(skip->b.im);
            const double nr = (ar * w.dr - ai * w.di) + (br * w.dcr - bi * w.dci);
            const double ni = (ar * w.di + ai * w.dr) + (br * w.dci + bi * w.dcr);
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
        w.zr = zre[w.t] + w.dr;
        w.zi = zim[w.t] + w.di;
        const double zz = w.zr * w.zr + w.zi * w.zi;
        if (!(zz <= kBailout)) return true;
        double after = w.dr * w.dr + w.di * w.di;
        if (zz < after || w.t + 1 >= w.orbit->length) {
            w.dr = w.zr;
            w.di = w.zi;
            w.Rebase();
            after = zz;
        }
        if (w.plan.extended && after < kToExtendedSquared) {
            w.dX = {FxFromDouble(w.dr), FxFromDouble(w.di)};
            return false;
        }
    }
    return true;
}

bool FitsExtended(FloatExp dd, const BlaStep& s) { return FxLessMagnitude(dd, FxMul(s.radius, s.radius)); }

// Steps with an exponent of its own; true when the pixel is done, false when doubles hold it again.
bool ExtendedSteps(Walk& w) {
    const std::uint32_t detail = w.plan.params.detail;
    while (w.i < detail) {
        const FloatExpComplex Z{w.orbit->reX[w.t], w.orbit->imX[w.t]};
        const FloatExp dd = FxNormSquared(w.dX);
        const BlaStep* skip = nullptr;
        std::uint32_t span = 0;
        if (w.plan.skipping && FxLessMagnitude(dd, FxMul(FxFromDouble(kOneStepFactor), FxNormSquared(Z)))) {
            skip = FindSkip(*w.bla, w.t, detail - w.i, [dd](const BlaStep& s) { return FitsExtended(dd, s); }, span);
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
        const double Zr = w.orbit->re[w.t];
        const double Zi = w.orbit->im[w.t];
        w.zr = Zr + FxToDouble(w.dX.re);
        w.zi = Zi + FxToDouble(w.dX.im);
        const double zz = w.zr * w.zr + w.zi * w.zi;
        if (!(zz <= kBailout)) return true;
        const bool atEnd = w.t + 1 >= w.orbit->length;
        if (atEnd || Zr * Zr + Zi * Zi < kTinyZSquared) {
            const FloatExpComplex z{FxAdd(w.orbit->reX[w.t], w.dX.re), FxAdd(w.orbit->imX[w.t], w.dX.im)};
            if (atEnd || FxLessMagnitude(FxNormSquared(z), FxNormSquared(w.dX))) {
                w.dX = z;
                w.Rebase();
            }
        }
        if (MagnitudeExponent(w.dX.re) >= kToDoubleExponent || MagnitudeExponent(w.dX.im) >= kToDoubleExponent) {
            w.dr = FxToDouble(w.dX.re);
            w.di = FxToDouble(w.dX.im);
            return false;
        }
    }
    return true;
}

}  // namespace

EscapeResult IterateDeepPixel(const DeepPlan& plan, std::uint32_t k, std::uint32_t j, DeepPixelCounts* counts) {
    const FloatExpComplex offset = DeepPixelOffset(plan.view, k, j);
    const FloatExpComplex noC{{0.0, 0}, {0.0, 0}};
    Walk w{plan, &plan.primary, &plan.primaryBla, plan.startIndex, 0, offset, FxToDouble(offset.re),
           FxToDouble(offset.im), plan.params.usePoint ? offset : noC, 0.0, 0.0, 0.0, 0.0, {}};
    w.dcr = FxToDouble(w.dcX.re);
    w.dci = FxToDouble(w.dcX.im);

    // The start value, z_0 = Z + delta, tested like the first step's result.
    bool extended = plan.extended && MagnitudeExponent(offset.re) < kToDoubleExponent &&
                    MagnitudeExponent(offset.im) < kToDoubleExponent;
    w.zr = w.orbit->re[w.t] + w.dr;
    w.zi = w.orbit->im[w.t] + w.di;
    const double zz = w.zr * w.zr + w.zi * w.zi;
    if (zz <= kBailout) {
        const bool atEnd = w.t + 1 >= w.orbit->length;
        if (extended) {
            const FloatExpComplex z{FxAdd(w.orbit->reX[w.t], w.dX.re), FxAdd(w.orbit->imX[w.t], w.dX.im)};
            if (atEnd || FxLessMagnitude(FxNormSquared(z), FxNormSquared(w.dX))) {
                w.dX = z;
                w.Rebase();
            }
        } else if (atEnd || zz < w.dr * w.dr + w.di * w.di) {
            w.dr = w.zr;
            w.di = w.zi;
            w.Rebase();
        }
        while (!(extended ? ExtendedSteps(w) : DoubleSteps(w))) extended = !extended;
    }
    if (counts != nullptr) {
        counts->stepped += w.counts.stepped;
        counts->skipped += w.counts.skipped;
        counts->rebased += w.counts.rebased;
    }
    return {w.i, w.zr, w.zi};
}

// The deep mode against brute force: sampled pixels of views from 1e-20 to 1e-1000 wide, iterated
// in MPFR at ample precision, must give the same iteration counts, and shallow views the double
// engine's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "deep_brute_force.h"
#include "engine/deep/deep_pixel.h"
#include "engine/deep/deep_plan.h"
#include "engine/escape.h"
#include "engine/mapping.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

using PixelList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Every `stride`-th pixel of the picture, row after row.
PixelList Sample(const BruteView& view, std::uint32_t stride) {
    PixelList pixels;
    for (std::uint32_t n = 0; n < view.width * view.height; n += stride) pixels.push_back({n % view.width, n / view.width});
    return pixels;
}


struct Agreement {
    std::string mismatches;  // the first few, for the failure message
    PixelList differing;     // every pixel whose count differs
    std::size_t pixels = 0;
    std::size_t sameCount = 0;
    std::size_t sameClass = 0;
    std::size_t distinctCounts = 0;
    DeepPixelCounts work;
};

void PlanView(const BruteView& view, DeepView& deepView, DeepPlan& plan) {
    FloatExp radius{};
    EXPECT_TRUE(FloatExpFromDecimal(view.radius, radius));
    EXPECT_TRUE(DeepViewOfCentre(view.re, view.im, radius, view.width, view.height, view.julia, deepView));
    EXPECT_EQ(PrepareDeepPlan(deepView, EscapeParamsOf(SettingsOfBruteView(view)), WordOrder::Rgb, plan), "");
}

mpfr_prec_t BruteForceBits(const DeepView& deepView) { return DeepPrecisionBits(deepView) + 64; }

Agreement Compare(const BruteView& view, const DeepPlan& plan, const PixelList& pixels,
                  const std::vector<EscapeResult>& expected) {
    Agreement a;
    std::vector<std::uint32_t> counts;
    for (std::size_t n = 0; n < pixels.size(); ++n) {
        const EscapeResult deep = IterateDeepPixel(plan, pixels[n].first, pixels[n].second, &a.work);
        ++a.pixels;
        a.sameCount += deep.count == expected[n].count;
        a.sameClass += (deep.count == view.detail) == (expected[n].count == view.detail);
        counts.push_back(expected[n].count);
        if (deep.count != expected[n].count) {
            a.differing.push_back(pixels[n]);
            if (a.differing.size() <= 5) {
                a.mismatches += " (" + std::to_string(pixels[n].first) + ", " + std::to_string(pixels[n].second) +
                                "): deep " + std::to_string(deep.count) + ", brute force " +
                                std::to_string(expected[n].count);
            }
        }
    }
    std::sort(counts.begin(), counts.end());
    a.distinctCounts = static_cast<std::size_t>(std::unique(counts.begin(), counts.end()) - counts.begin());
    return a;
}

Agreement CompareWithBruteForce(const BruteView& view, const PixelList& pixels, bool skipping = true) {
    DeepView deepView;
    DeepPlan plan;
    PlanView(view, deepView, plan);
    plan.skipping = skipping;
    return Compare(view, plan, pixels, BruteForcePixels(view, deepView, pixels, BruteForceBits(deepView)));
}

void ExpectAgreement(const Agreement& a, const std::string& name) {
    EXPECT_GE(a.sameCount * 1000, a.pixels * 995)
        << name << ": " << a.sameCount << " of " << a.pixels << " counts;" << a.mismatches;
    EXPECT_GE(a.sameClass * 1000, a.pixels * 999) << name << ": " << a.sameClass << " of " << a.pixels << " classes";
    // A view of one colour would test nothing.
    EXPECT_GE(a.distinctCounts, 8u) << name;
}

TEST(DeepPerturbation, ShallowViewForcedDeepMatchesBruteForce) {
    const BruteView view{"-0.74364388703715887", "0.13182590420531229", "1e-5", 32, 24, 3000};
    Agreement a = CompareWithBruteForce(view, Sample(view, 1));
    ExpectAgreement(a, "1e-5");
}

}  // namespace

namespace {

// c = i is a Misiurewicz point: the set looks alike at every depth about it, and each tenfold
// zoom adds some 2.7 iterations, so the counts vary across a view of any depth.
BruteView NearI(int depth, std::uint32_t width, std::uint32_t height) {
    const std::string radius = "1e-" + std::to_string(depth);
    const std::string re = "3e-" + std::to_string(depth + 1);
    const std::string im = "0." + std::string(static_cast<std::size_t>(depth), '9') + "8";
    return {re, im, radius, width, height, static_cast<std::uint32_t>(3 * depth + 500)};
}

TEST(DeepPerturbation, MatchesBruteForceAtEveryDepthNearAMisiurewiczPoint) {
    struct Case {
        int depth;
        std::uint32_t stride;
    };
    for (const Case c : {Case{20, 3}, Case{50, 3}, Case{100, 3}, Case{300, 4}, Case{1000, 8}}) {
        const BruteView view = NearI(c.depth, 32, 24);
        const Agreement a = CompareWithBruteForce(view, Sample(view, c.stride));
        ExpectAgreement(a, "1e-" + std::to_string(c.depth));
        // The reference at the centre escapes long before many pixels, which must rebase; below
        // 1e-50 most iterations are skipped.
        EXPECT_GT(a.work.rebased, 0u) << c.depth;
        if (c.depth >= 50) {
            EXPECT_GT(a.work.skipped, a.work.stepped) << c.depth;
        }
    }
}

// The skip every pixel takes first must hold for the farthest pixel as for the centre's: its
// difference after the skip lies within the skips' tolerance of the one of plain steps.
TEST(DeepPerturbation, TheSkipCommonToAllPixelsHoldsForEachOfThem) {
    for (int depth : {50, 300}) {
        const BruteView view = NearI(depth, 32, 24);
        FloatExp radius{};
        ASSERT_TRUE(FloatExpFromDecimal(view.radius, radius));
        DeepView deepView;
        ASSERT_TRUE(DeepViewOfCentre(view.re, view.im, radius, 32, 24, false, deepView));
        DeepPlan plan;
        ASSERT_EQ(PrepareDeepPlan(deepView, EscapeParamsOf(SettingsOfBruteView(view)), WordOrder::Rgb, plan), "");
        ASSERT_GT(plan.startSpan, 50u) << depth;
        for (const auto& [k, j] : PixelList{{0, 0}, {31, 23}, {17, 12}, {0, 23}}) {
            // Plain steps in doubles from Z_1, scaled by the pixel's offset so that they stay normal.
            const FloatExpComplex offset = DeepPixelOffset(deepView, k, j);
            const std::int64_t e = offset.re.m != 0.0 ? offset.re.e : offset.im.e;
            const double cr = FxToDouble(FxScale(offset.re, -e)), ci = FxToDouble(FxScale(offset.im, -e));
            const double scale = FxToDouble(FxScale(FxFromDouble(1.0), e));
            double dr = cr, di = ci;
            for (std::uint64_t t = 1; t < 1 + plan.startSpan; ++t) {
                const double tr = 2.0 * plan.primary.Re(t) + dr * scale, ti = 2.0 * plan.primary.Im(t) + di * scale;
                const double nr = (tr * dr - ti * di) + cr, ni = (tr * di + ti * dr) + ci;
                dr = nr;
                di = ni;
            }
            const BlaDoubleStep& s = plan.startSkipDouble;
            const double sr = (s.a.re * cr - s.a.im * ci) + (s.b.re * cr - s.b.im * ci);
            const double si = (s.a.re * ci + s.a.im * cr) + (s.b.re * ci + s.b.im * cr);
            const double apart = std::hypot(sr - dr, si - di) / std::hypot(dr, di);
            EXPECT_LT(apart, 0x1p-36) << depth << ": pixel " << k << ", " << j;
        }
    }
}

}  // namespace

namespace {

// A minibrot of period 998 in the seahorse valley, by Newton's method from a point near it.
const std::pair<std::string, std::string>& Period998Nucleus() {
    static const auto nucleus = FindNucleus("-0.7436438870371587", "0.1318259042053119", 998, 512, 120);
    return nucleus;
}

TEST(DeepPerturbation, RebasesAroundAMinibrotWhoseReferenceEscapesEarly) {
    const auto& [re, im] = Period998Nucleus();
    struct Case {
        const char* name;
        std::string re;
        const char* radius;
        std::uint32_t detail;
    };
    // Centred on the nucleus, and beside it, where the reference escapes long before the pixels
    // that lie in the minibrot's decorations.
    const Case cases[] = {
        {"on the nucleus", re, "1e-11", 20000},
        {"beside it", OffsetText(re, "6e-12", 512, 120), "1e-12", 20000},
    };
    for (const Case& c : cases) {
        BruteView view{c.re, im, c.radius, 32, 24, c.detail};
        for (bool skipping : {true, false}) {
            const Agreement a = CompareWithBruteForce(view, Sample(view, 3), skipping);
            ExpectAgreement(a, std::string(c.name) + (skipping ? "" : ", no skipping"));
            EXPECT_GT(a.work.rebased, 0u) << c.name;
        }
    }
}

// Beside a minibrot of period 3081 and size 1e-100 on the antenna of one of period 39 (the deep
// benchmark's view, found by scripts/deep_minibrot_search.cpp): pixels that linger for many periods
// by the minibrot before they escape, some 23000 iterations and more, and its interior, where
// glitches would show.
TEST(DeepPerturbation, MatchesBruteForceBesideAMinibrotAt1e100) {
    const BruteView view{"-0.74364604197215952851269368995378874178074081314115728094492915520856477935479075469363877141839916757171889768296600294171668035016",
                         "0.13182427511442880638861703384751140834374531617550410466142695043952967556345684356408924021913116060168053174571347868001248210647",
                         "3e-100", 48, 36, 30000};
    const Agreement a = CompareWithBruteForce(view, Sample(view, 6));
    ExpectAgreement(a, "minibrot 1e-100");
    // Each pixel lingers for periods of 3081 steps by the minibrot: nearly all of them skipped.
    EXPECT_GT(a.work.skipped, 10 * a.work.stepped);
}

// Every pixel of that view, with and without skipping. About 1% of them (21 of 1728 with skipping,
// 17 without) come out with other counts than brute force's, e.g. (16, 5): 24836 without skipping
// against 24771. Their counts are decided by rounding, not by a flaw of the deep mode:
// - brute force's counts do not change from 400 to 2000 bits, and a reference orbit of 192 guard
//   bits rather than 64 changes none of the deep mode's;
// - the same loop in long double (11 more bits for both the orbit and the differences) gives brute
//   force's counts on all but 2 pixels; with only one of the two in long double, 18 or 19 differ;
// - step by step against MPFR (pixel (16, 5)), the difference's relative error grows steadily, with
//   no jump: 1e-14 at the first passage near 0 (step 3080), doubling with each period of 3081 steps
//   as the pixel lingers, 1.4e-12 at step 21566, then tenfold every hundred steps or so once the
//   pixel leaves the minibrot and wanders, rebasing every 21 steps or so, until it escapes. The long
//   double loop's error follows the same course some 2000 times smaller.
// So the count of each such pixel moves when its point moves by far less than a pixel. The check
// asks that every pixel whose count differs be one whose brute-force count moves when its point
// moves by 2^-30 of a half step (at 2^-40 two of them would not), and that they stay few. Some
// 9 s on two processors.
TEST(DeepPerturbation, MatchesBruteForceOnEveryPixelBesideAMinibrotAt1e100) {
    const BruteView view{"-0.74364604197215952851269368995378874178074081314115728094492915520856477935479075469363877141839916757171889768296600294171668035016",
                         "0.13182427511442880638861703384751140834374531617550410466142695043952967556345684356408924021913116060168053174571347868001248210647",
                         "3e-100", 48, 36, 30000};
    DeepView deepView;
    DeepPlan plan;
    PlanView(view, deepView, plan);
    const PixelList pixels = Sample(view, 1);
    const std::vector<EscapeResult> expected = BruteForcePixels(view, deepView, pixels, BruteForceBits(deepView));
    PixelList differing;
    for (bool skipping : {true, false}) {
        plan.skipping = skipping;
        const Agreement a = Compare(view, plan, pixels, expected);
        const std::string name = skipping ? "every pixel" : "every pixel, no skipping";
        EXPECT_GE(a.sameCount * 100, a.pixels * 98) << name << ": " << a.sameCount << " of " << a.pixels << " counts";
        EXPECT_GE(a.sameClass * 1000, a.pixels * 999) << name << ": " << a.sameClass << " of " << a.pixels << " classes";
        EXPECT_GE(a.distinctCounts, 8u) << name;
        differing.insert(differing.end(), a.differing.begin(), a.differing.end());
    }
    std::sort(differing.begin(), differing.end());
    differing.erase(std::unique(differing.begin(), differing.end()), differing.end());
    const std::vector<EscapeResult> moved = BruteForcePixels(view, deepView, differing, BruteForceBits(deepView), {0x1p-30, 0x1p-30});
    for (std::size_t n = 0; n < differing.size(); ++n) {
        const auto [k, j] = differing[n];
        const std::size_t at = j * view.width + k;
        EXPECT_NE(moved[n].count, expected[at].count)
            << "pixel (" << k << ", " << j << ") differs from brute force though its count does not move with its point";
    }
}

// For the constant i the Julia set is a dendrite through 0, alike at every depth about it: the
// Julia form, whose rebased pixels follow the orbit of 0 rather than the reference's.
TEST(DeepPerturbation, MatchesBruteForceForAJuliaSet) {
    for (int depth : {30, 300}) {
        BruteView view{"3e-" + std::to_string(depth + 1), "-2e-" + std::to_string(depth + 1),
                       "1e-" + std::to_string(depth), 32, 24, static_cast<std::uint32_t>(6 * depth + 500)};
        view.julia = true;
        view.constantIm = 1.0;
        const Agreement a = CompareWithBruteForce(view, Sample(view, 3));
        ExpectAgreement(a, "Julia 1e-" + std::to_string(depth));
        EXPECT_GT(a.work.rebased, 0u) << depth;
    }
}

}  // namespace

namespace {

// Where doubles still resolve the view, the deep mode gives the exact engine's counts.
TEST(DeepPerturbation, AgreesWithTheDoubleEngineOnShallowViews) {
    const struct {
        ViewBounds bounds;
        bool julia;
    } cases[] = {
        {{-2.0, 1.0, -1.0, 1.0}, false},
        {{-0.7437, -0.7435, 0.13175, 0.13190}, false},
        {{-1.5, 1.5, -1.0, 1.0}, true},
    };
    for (const auto& c : cases) {
        ExplorerSettings settings;
        settings.width = 64;
        settings.height = 48;
        settings.detail = 500;
        settings.usePoint = !c.julia;
        if (c.julia) {
            settings.constantReal = -0.8;
            settings.constantImag = 0.156;
        }
        settings.bounds = c.bounds;
        DeepPlan plan;
        ASSERT_EQ(PrepareDeepPlan(DeepViewOfBounds(c.bounds, 64, 48, c.julia), EscapeParamsOf(settings), WordOrderOf(settings.engine), plan), "");
        const ImageMapping mapping(c.bounds, 64, 48);
        std::size_t same = 0;
        for (std::uint32_t j = 0; j < 48; ++j) {
            for (std::uint32_t k = 0; k < 64; ++k) {
                same += IterateDeepPixel(plan, k, j).count == IterateEscape(settings, mapping.X(k), mapping.Y(j)).count;
            }
        }
        EXPECT_GE(same * 1000, 64u * 48u * 999u) << "view from " << c.bounds.x1 << ", " << c.bounds.y1 << ": " << same;
    }
}

}  // namespace

}  // namespace quorrals

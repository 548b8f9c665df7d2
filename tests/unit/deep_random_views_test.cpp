// The deep mode on views that nobody picked: every pixel of seeded views on the boundary of the
// set, Mandelbrot and Julia, with and without a constant, from 1e-11 to 1e-120, against brute
// force; and both engines on either side of the radius where one hands over to the other.
// scripts/deep_view_sweep.cpp runs the first check over ranges of seeds and deeper.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "deep_random_views.h"
#include "engine/deep/deep_view.h"
#include "engine/escape.h"
#include "engine/mapping.h"

namespace quorrals {

namespace {

constexpr RandomViewLimits kQuickViews{120, 3000};

void ExpectSound(const DeepViewCheck& check, const std::string& name) {
    ASSERT_EQ(check.problem, "") << name;
    EXPECT_EQ(check.failed, 0u) << name << ";" << check.failures;
    EXPECT_TRUE(check.kernelsAgree) << name;
    // Differences where brute force itself is unsure stay rare.
    EXPECT_LE(check.tolerated * 100, check.pixels) << name;
}

TEST(DeepRandomViews, EveryPixelOfSeededViewsMatchesBruteForce) {
    for (std::uint64_t seed = 1; seed <= 24; ++seed) {
        const BruteView view = RandomDeepView(seed, kQuickViews);
        ExpectSound(CheckDeepView(view), "seed " + std::to_string(seed) + ": " + DeepViewCommand(view));
    }
}

// The same views with their pixels following the orbit of another point of the view, chosen at
// random, given to the digits of a zoom's fixed point: every pixel still its own point's picture.
TEST(DeepRandomViews, SeededViewsFollowingTheOrbitOfAnotherPointMatchBruteForce) {
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        BruteView view = RandomDeepView(seed, kQuickViews);
        ViewRandom random(seed * 104729);
        Mp centre(4000), radius(4000), part(4000);
        mpfr_set_str(*radius, view.radius.c_str(), 10, MPFR_RNDN);
        const double reach[] = {static_cast<double>(view.width) / view.height, 1.0};
        std::string* out[] = {&view.referenceRe, &view.referenceIm};
        const std::string* in[] = {&view.re, &view.im};
        for (int n = 0; n < 2; ++n) {
            mpfr_set_str(*centre, in[n]->c_str(), 10, MPFR_RNDN);
            mpfr_mul_d(*part, *radius, reach[n] * random.Between(-0.9, 0.9), MPFR_RNDN);
            mpfr_add(*centre, *centre, *part, MPFR_RNDN);
            *out[n] = random_views::Decimal(*centre, static_cast<int>(in[n]->size()) + 40);
        }
        ExpectSound(CheckDeepView(view), "seed " + std::to_string(seed) + ": " + DeepViewCommand(view));
    }
}

// The pixels of the double engine's picture of the view that differ from brute force at their
// own points although brute force holds still when the point moves by 2^-12 of a pixel along
// either axis and no
// tie with the bailout decides them. Rounding each step some 2^-16 of a pixel this close to the
// hand-over, the double loop strays where an orbit lingers near an attracting cycle, whose pull
// undoes a move of the start point but not the rounding of the late steps.
std::size_t DoubleEngineFailures(const BruteView& view, const ViewBounds& bounds, std::string& first) {
    ExplorerSettings settings = SettingsOfBruteView(view);
    settings.bounds = bounds;
    const ImageMapping mapping(bounds, view.width, view.height);
    std::size_t failed = 0;
    const mpfr_prec_t bits = 256;
    for (std::uint32_t j = 0; j < view.height; ++j) {
        for (std::uint32_t k = 0; k < view.width; ++k) {
            const EscapeResult fast = IterateEscape(settings, mapping.X(k), mapping.Y(j));
            Mp x(bits), y(bits);
            mpfr_set_d(*x, mapping.X(k), MPFR_RNDN);
            mpfr_set_d(*y, mapping.Y(j), MPFR_RNDN);
            const EscapeResult brute = BruteForcePoint(view, *x, *y);
            if (fast.count == brute.count) continue;
            bool moves = false;
            for (const auto& [sx, sy] : {PointShift{0x1p-12, 0.0}, PointShift{-0x1p-12, 0.0}, PointShift{0.0, 0x1p-12},
                                         PointShift{0.0, -0x1p-12}}) {
                Mp mx(bits), my(bits), step(bits);
                mpfr_set_d(*mx, mapping.X(k), MPFR_RNDN);
                mpfr_set_d(*my, mapping.Y(j), MPFR_RNDN);
                mpfr_set_d(*step, mapping.dx / mapping.width * sx, MPFR_RNDN);
                mpfr_add(*mx, *mx, *step, MPFR_RNDN);
                mpfr_set_d(*step, mapping.dy / mapping.height * sy, MPFR_RNDN);
                mpfr_add(*my, *my, *step, MPFR_RNDN);
                moves = moves || BruteForcePoint(view, *mx, *my).count != brute.count;
            }
            if (moves || BailoutTie(fast, brute)) continue;
            if (++failed == 1) {
                char text[96];
                std::snprintf(text, sizeof text, "(%u, %u): double %u, brute force %u", k, j, fast.count, brute.count);
                first = text;
            }
        }
    }
    return failed;
}

// The finest radius whose view doubles still resolve is 2^-41 times the largest coordinate times
// the height in pixels; the views here are 8 times coarser and 8 times finer.
TEST(DeepRandomViews, BothEnginesMatchBruteForceOnEitherSideOfTheHandOver) {
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        BruteView view = RandomDeepView(seed, kQuickViews);
        view.detail = view.detail < 1000 ? view.detail : 1000;
        const double cx = std::strtod(view.re.c_str(), nullptr);
        const double cy = std::strtod(view.im.c_str(), nullptr);
        const double largest = std::fmax(2.0, std::fmax(std::fabs(cx), std::fabs(cy)));
        const double handOver = 0x1p-41 * largest * view.height;
        const std::string name = "seed " + std::to_string(seed) + " at ";

        const double coarse = 8.0 * handOver;
        const double halfWidth = coarse * view.width / view.height;
        const ViewBounds bounds{cx - halfWidth, cx + halfWidth, cy - coarse, cy + coarse};
        ASSERT_TRUE(DoubleResolves(bounds, view.width, view.height)) << name << coarse;
        std::string first;
        EXPECT_LE(DoubleEngineFailures(view, bounds, first) * 100, view.width * view.height)
            << name << coarse << ": " << first;

        char fine[32];
        std::snprintf(fine, sizeof fine, "%.6e", handOver / 8.0);
        view.radius = fine;
        ExpectSound(CheckDeepView(view), name + DeepViewCommand(view));
    }
}

}  // namespace

}  // namespace quorrals

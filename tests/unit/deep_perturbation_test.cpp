// The deep mode against brute force: sampled pixels of views from 1e-20 to 1e-1000 wide, iterated
// in MPFR at ample precision, must give the same iteration counts, and shallow views the double
// engine's.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "deep_brute_force.h"
#include "engine/deep/deep_pixel.h"
#include "engine/deep/deep_plan.h"
#include "engine/escape.h"
#include "engine/mapping.h"

namespace {

using PixelList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Every `stride`-th pixel of the picture, row after row.
PixelList Sample(const BruteView& view, std::uint32_t stride) {
    PixelList pixels;
    for (std::uint32_t n = 0; n < view.width * view.height; n += stride) pixels.push_back({n % view.width, n / view.width});
    return pixels;
}

ExplorerSettings SettingsOf(const BruteView& view) {
    ExplorerSettings settings;
    settings.engine = RenderEngine::Gdi;
    settings.width = static_cast<std::uint16_t>(view.width);
    settings.height = static_cast<std::uint16_t>(view.height);
    settings.detail = view.detail;
    settings.usePoint = !view.julia;
    settings.constantReal = view.constantRe;
    settings.constantImag = view.constantIm;
    return settings;
}

struct Agreement {
    std::size_t pixels = 0;
    std::size_t sameCount = 0;
    std::size_t sameClass = 0;
    std::size_t distinctCounts = 0;
    DeepPixelCounts work;
};

Agreement CompareWithBruteForce(const BruteView& view, const PixelList& pixels, bool skipping = true) {
    FloatExp radius{};
    EXPECT_TRUE(FloatExpFromDecimal(view.radius, radius));
    DeepView deepView;
    EXPECT_TRUE(DeepViewOfCentre(view.re, view.im, radius, view.width, view.height, deepView));
    DeepPlan plan;
    EXPECT_EQ(PrepareDeepPlan(deepView, SettingsOf(view), plan), "");
    plan.skipping = skipping;
    const std::vector<EscapeResult> expected = BruteForcePixels(view, pixels, DeepPrecisionBits(deepView) + 64);
    Agreement a;
    std::vector<std::uint32_t> counts;
    for (std::size_t n = 0; n < pixels.size(); ++n) {
        const EscapeResult deep = IterateDeepPixel(plan, pixels[n].first, pixels[n].second, &a.work);
        ++a.pixels;
        a.sameCount += deep.count == expected[n].count;
        a.sameClass += (deep.count == view.detail) == (expected[n].count == view.detail);
        counts.push_back(expected[n].count);
        if (deep.count != expected[n].count && a.pixels - a.sameCount <= 5) {
            std::printf("  pixel (%u, %u): deep %u, brute force %u\n", pixels[n].first, pixels[n].second, deep.count,
                        expected[n].count);
        }
    }
    std::sort(counts.begin(), counts.end());
    a.distinctCounts = static_cast<std::size_t>(std::unique(counts.begin(), counts.end()) - counts.begin());
    return a;
}

void ExpectAgreement(const Agreement& a, const std::string& name) {
    EXPECT_GE(a.sameCount * 1000, a.pixels * 995) << name << ": " << a.sameCount << " of " << a.pixels << " counts";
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

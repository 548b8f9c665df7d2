// The deep mode's vector kernel against its scalar loop: every pixel's count and final z, bit for
// bit, on deep views of each kind.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/deep/deep_row_kernel.h"
#include "engine/deep/deep_plan.h"
#include "engine/cpu_features.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

// Each case is planned once, and its 40 by 30 pixels then go row by row through DeepRowScalar and
// DeepRowAvx2 with the same plan and lane orbits, so a difference can only come from the loops
// themselves. Centres and radii stay decimal text because several have more digits than a double
// holds, and 1e-400 lies below its range. The work counters add up over the whole picture and are
// compared after the last row.
struct Case {
    const char* name;
    std::string re;
    std::string im;
    const char* radius;
    std::uint32_t detail;
    bool julia;
    bool skipping;
};

TEST(DeepKernel, VectorLoopGivesTheScalarLoopsResultsBitForBit) {
#if defined(QUORRALS_DEEP_AVX2)
    // A build that contains the kernel may still run on a processor without AVX2, where its
    // instructions would fault.
    if (!CpuSupportsAvx2()) GTEST_SKIP() << "no AVX2 here";
    // With 100 nines and a final 8 the imaginary part is 1 - 2e-101, a fifth of the 1e-100 radius
    // below i.
    const std::string nines(100, '9');
    const Case cases[] = {
        {"near i, 1e-20", "3e-21", "0.99999999999999999998", "1e-20", 2000, false, true},
        {"near i, 1e-100", "3e-101", "0." + nines + "8", "1e-100", 5000, false, true},
        {"near i, 1e-100, no skipping", "3e-101", "0." + nines + "8", "1e-100", 5000, false, false},
        {"near i, 1e-400", "3e-401", "0." + std::string(400, '9') + "8", "1e-400", 5000, false, true},
        {"seahorse valley, 1e-12", "-0.74364388703715887077806454349364257504760996232125506021",
         "0.13182590420531229282109735487476726526298859967904297493", "1e-12", 20000, false, true},
        {"Julia set of i, 1e-30", "3e-31", "-2e-31", "1e-30", 2000, true, true},
    };
    for (const Case& c : cases) {
        ExplorerSettings settings;
        settings.width = 40;
        settings.height = 30;
        settings.detail = c.detail;
        settings.usePoint = !c.julia;
        settings.constantImag = c.julia ? 1.0 : 0.0;
        FloatExp radius{};
        ASSERT_TRUE(FloatExpFromDecimal(c.radius, radius));
        DeepView view;
        ASSERT_TRUE(DeepViewOfCentre(c.re, c.im, radius, 40, 30, c.julia, view));
        DeepPlan plan;
        ASSERT_EQ(PrepareDeepPlan(view, EscapeParamsOf(settings), WordOrderOf(settings.engine), plan), "");
        // Set before either loop reads the plan, so both take plain steps in the case without
        // skipping.
        plan.skipping = c.skipping;
        const DeepLaneOrbits lanes = DeepLaneOrbitsOf(plan);
        std::vector<EscapeResult> scalar(40), vector(40);
        DeepPixelCounts scalarWork, vectorWork;
        for (std::uint32_t j = 0; j < 30; ++j) {
            DeepRowScalar(plan, lanes, j, 0, 40, scalar.data(), scalarWork);
            DeepRowAvx2(plan, lanes, j, 0, 40, vector.data(), vectorWork);
            for (std::uint32_t k = 0; k < 40; ++k) {
                EXPECT_EQ(vector[k].count, scalar[k].count) << c.name << " pixel " << k << "," << j;
                // Comparing the bits tells 0.0 from -0.0 and lets equal NaNs match, which == on
                // doubles would not.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(vector[k].re), std::bit_cast<std::uint64_t>(scalar[k].re))
                    << c.name << " pixel " << k << "," << j;
                EXPECT_EQ(std::bit_cast<std::uint64_t>(vector[k].im), std::bit_cast<std::uint64_t>(scalar[k].im))
                    << c.name << " pixel " << k << "," << j;
            }
        }
        // Equal pixels could still be reached by different routes; equal totals of steps, skips
        // and rebases show that the loops also did the same work.
        EXPECT_EQ(vectorWork.stepped, scalarWork.stepped) << c.name;
        EXPECT_EQ(vectorWork.skipped, scalarWork.skipped) << c.name;
        EXPECT_EQ(vectorWork.rebased, scalarWork.rebased) << c.name;
    }
#else
    GTEST_SKIP() << "no vector kernel in this build";
#endif
}

}  // namespace

}  // namespace quorrals

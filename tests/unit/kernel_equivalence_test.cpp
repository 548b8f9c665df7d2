// Every escape kernel against the reference loop, bit for bit: the count and both doubles of the
// final z of every pixel, on views chosen for their corner cases, and whole pictures.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "engine/escape.h"
#include "engine/image/image.h"
#include "engine/deep/deep_row_kernel.h"
#include "engine/kernels/instruction_sets.h"
#include "engine/mapping.h"
#include "engine/palette.h"
#include "engine/explorer_picture.h"
#include "tests/unit/kernel_test_params.h"
#include "tests/unit/test_views.h"

namespace quorrals {

namespace {


const ViewBounds kDefault{};

const TestView kViews[] = {
    {"default", kDefault, 600, 400, 200, true, 0.0, 0.0},
    {"deep", Around(-0.743643887, 0.131825904, 3e-5, 2e-5), 60, 40, 20000, true, 0.0, 0.0},
    {"julia", {-1.5, 1.5, -1.0, 1.0}, 150, 100, 500, false, -0.8, 0.156},
    {"inside the cardioid", {-0.3, -0.1, -0.1, 0.1}, 37, 23, 2000, true, 0.0, 0.0},
    {"detail 0", {-5.0, 5.0, -5.0, 5.0}, 41, 29, 0, true, 0.0, 0.0},
    {"detail 1", kDefault, 61, 41, 1, true, 0.0, 0.0},
    // Short details, which the vector kernels' first phase does alone.
    {"detail 23", kDefault, 61, 41, 23, true, 0.0, 0.0},
    {"detail 24", kDefault, 61, 41, 24, true, 0.0, 0.0},
    {"detail 25", kDefault, 61, 41, 25, true, 0.0, 0.0},
    {"julia detail 25", {-1.5, 1.5, -1.0, 1.0}, 61, 41, 25, false, -0.8, 0.156},
    // Around the largest detail the kernels' short phase does alone.
    {"detail 50", kDefault, 61, 41, 50, true, 0.0, 0.0},
    {"detail 128", kDefault, 61, 41, 128, true, 0.0, 0.0},
    {"detail 129", kDefault, 61, 41, 129, true, 0.0, 0.0},
    {"julia detail 128", {-1.5, 1.5, -1.0, 1.0}, 61, 41, 128, false, -0.8, 0.156},
    {"start outside the bailout", {-5.0, 5.0, -5.0, 5.0}, 77, 51, 200, true, 0.0, 0.0},
    {"bailout edge", {-2.0, 2.0, -2.0, 2.0}, 64, 64, 300, true, 0.0, 0.0},
    {"far out", {1e300, 2e300, -1e300, 1e300}, 13, 7, 200, true, 0.0, 0.0},
    {"spans overflow", {-1e308, 1.5e308, -1.7e308, 1.7e308}, 9, 9, 200, true, 0.0, 0.0},
    {"infinite bounds", {-kInf, kInf, -kInf, kInf}, 7, 5, 200, true, 0.0, 0.0},
    {"not-a-number bounds", {kNaN, kNaN, -1.0, 1.0}, 7, 5, 200, true, 0.0, 0.0},
    {"not-a-number rows", {-2.0, 1.0, kNaN, kNaN}, 7, 5, 200, true, 0.0, 0.0},
    {"tiny span", Around(-0.75, 0.1, 1e-13, 1e-13), 31, 17, 5000, true, 0.0, 0.0},
    {"subnormal points", {-1e-310, 1e-310, -1e-310, 1e-310}, 13, 11, 300, true, 0.0, 0.0},
    {"subnormal julia", {-1e-310, 1e-310, -1e-310, 1e-310}, 13, 11, 300, false, 0.0, 1e-311},
    {"negative zero constant", {-1.0, 1.0, -1.0, 1.0}, 12, 11, 100, false, -0.0, -0.0},
    {"negative zero shift", {-2.0, 1.0, -1.0, 1.0}, 13, 11, 100, true, -0.0, -0.0},
    {"huge constant", kDefault, 13, 11, 100, true, 1e308, -1.7e308},
    {"infinite constant", kDefault, 13, 11, 100, false, kInf, 0.5},
    {"not-a-number constant", kDefault, 13, 11, 100, true, 0.25, kNaN},
    {"width 1", kDefault, 1, 41, 200, true, 0.0, 0.0},
    {"width 3", kDefault, 3, 41, 200, true, 0.0, 0.0},
    {"width 5", {-1.5, 1.5, -1.0, 1.0}, 5, 41, 500, false, -0.8, 0.156},
    {"width 7", kDefault, 7, 41, 200, true, 0.0, 0.0},
    {"width 13", Around(-0.743643887, 0.131825904, 3e-5, 2e-5), 13, 9, 20000, true, 0.0, 0.0},
    {"wider than one run", kDefault, 2500, 3, 200, true, 0.0, 0.0},
    {"detail near the limit", {0.48, 0.6, -0.3, 0.3}, 31, 5, 0xFFFFFFFFu, true, 0.0, 0.0},
};

// Views full of orbits that become periodic bit for bit, and of orbits that come close to it but
// escape after thousands of steps or converge too slowly to repeat: the kernels' shortcut for
// periodic orbits must give exactly the reference's count and final z. Between them they end
// periodic lanes at once, after a few steps taken alone and after running on for many.
const TestView kPeriodicViews[] = {
    {"cardioid, detail 100000", {-0.3, -0.1, -0.1, 0.1}, 16, 12, 100000, true, 0.0, 0.0},
    {"period-2 bulb and its edge", Around(-1.0, 0.0, 0.6, 0.4), 24, 16, 20000, true, 0.0, 0.0},
    {"period-3 bulb", Around(-0.1225, 0.7449, 0.1, 0.08), 24, 16, 20000, true, 0.0, 0.0},
    {"period-4 bulb", Around(-1.3107, 0.0, 0.05, 0.04), 24, 16, 20000, true, 0.0, 0.0},
    {"small bulbs near the edge", Around(-0.7454, 0.1130, 2e-3, 1.5e-3), 24, 16, 20000, true, 0.0, 0.0},
    {"julia, attracting 3-cycle", {-1.5, 1.5, -1.0, 1.0}, 30, 20, 10000, false, -0.123, 0.745},
    {"julia, attracting 2-cycle", {-1.8, 1.8, -1.0, 1.0}, 30, 20, 10001, false, -1.0, 0.0},
    // Parabolic points: orbits near them crawl towards the cycle or away from it.
    {"cardioid cusp", Around(0.25, 0.0, 4e-3, 3e-3), 16, 12, 50000, true, 0.0, 0.0},
    {"neck of the period-2 bulb", Around(-0.75, 0.0, 4e-3, 3e-3), 16, 12, 50000, true, 0.0, 0.0},
    {"julia near a parabolic constant", {-1.5, 1.5, -1.0, 1.0}, 30, 20, 20000, false, -0.8, 0.156},
    // Row 1 lies on y = 0 and pixel k on x = k/64 - 2 exactly, so pixels k and 256 - k start at x
    // and -x and share their orbit from the first step on: a pixel that takes over its mirror's
    // lane meets the states saved from the mirror, which must count for nothing.
    {"julia, mirrored pixels of one orbit", {-2.0, 2.0, -1.0, 1.0}, 256, 2, 3000, false, -1.25, 0.05},
    {"julia, mirrored pixels of one orbit off the axis", {-2.0, 2.0, -1.0, 1.0}, 256, 2, 3000, false, -0.78125, 0.14},
    // Row 0 is y = -0.0 (0 * dy < 0 plus y1 = -0.0) and so is c.im: on the real axis the fixed
    // point is negative, so im flips between -0.0 and +0.0 while re stays put. An odd and an even
    // detail tell the two signs apart.
    {"negative zero orbit, odd detail", {-0.6, -0.2, -0.0, -0.5}, 12, 3, 10001, true, 0.0, -0.0},
    {"negative zero orbit, even detail", {-0.6, -0.2, -0.0, -0.5}, 12, 3, 10000, true, 0.0, -0.0},
};

EscapeParams ParamsOf(const TestView& view) {
    return {view.usePoint, view.constantReal, view.constantImag, view.detail};
}

ExplorerSettings SettingsOf(const TestView& view) {
    ExplorerSettings settings;
    settings.width = static_cast<std::uint16_t>(view.width);
    settings.height = static_cast<std::uint16_t>(view.height);
    settings.bounds = view.bounds;
    settings.detail = view.detail;
    settings.usePoint = view.usePoint;
    settings.constantReal = view.constantReal;
    settings.constantImag = view.constantImag;
    return settings;
}

// The escape loop of each instruction set.
class EachKernel : public EachInstructionSet {};

::testing::AssertionResult SameResult(const EscapeResult& expected, const EscapeResult& actual) {
    if (expected.count == actual.count && std::bit_cast<std::uint64_t>(expected.re) == std::bit_cast<std::uint64_t>(actual.re) &&
        std::bit_cast<std::uint64_t>(expected.im) == std::bit_cast<std::uint64_t>(actual.im))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected count " << expected.count << " z (" << expected.re << ", " << expected.im << "), got count "
           << actual.count << " z (" << actual.re << ", " << actual.im << ")";
}

// Every pixel of the view through the kernel, row by row, against the reference loop; on a Julia
// view, with or without the search for cycles.
void ExpectReferenceResults(const InstructionSet& kernel, const TestView& view, bool findCycles = true) {
    EscapeParams params = ParamsOf(view);
    params.findCycles = findCycles;
    const ImageMapping mapping(view.bounds, view.width, view.height);
    std::vector<EscapeResult> row(view.width);
    int failures = 0;
    for (std::uint32_t j = 0; j < view.height && failures < 5; ++j) {
        const double y = mapping.Y(j);
        kernel.run(params, mapping, y, 0, view.width, row.data());
        for (std::uint32_t k = 0; k < view.width && failures < 5; ++k) {
            auto same = SameResult(IterateEscape(params, mapping.X(k), y), row[k]);
            if (!same) ++failures;
            EXPECT_TRUE(same) << kernel.name << ", view \"" << view.name << "\", pixel (" << k << ", " << j << ")";
        }
    }
}

TEST_P(EachKernel, GivesTheReferenceCountAndFinalZForEveryPixel) {
    for (const TestView& view : kViews) ExpectReferenceResults(*GetParam(), view);
}

TEST_P(EachKernel, GivesTheReferenceResultsOfPeriodicOrbits) {
    for (const TestView& view : kPeriodicViews) ExpectReferenceResults(*GetParam(), view);
}

// Julia sets whose pixels run to detail, escape late or early, on the path that never compares.
TEST_P(EachKernel, GivesTheReferenceResultsOfJuliaSetsWithoutTheSearchForCycles) {
    for (const auto& views : {std::span<const TestView>(kViews), std::span<const TestView>(kPeriodicViews)})
        for (const TestView& view : views)
            if (!view.usePoint) ExpectReferenceResults(*GetParam(), view, false);
}

// Far beyond what the reference loop can run: a point whose reference z repeats after p steps
// by detail 5000 has at any detail D the z of 5000 + (D - 5000) mod p, and counts as inside.
TEST_P(EachKernel, FollowsPeriodicOrbitsToTheLargestDetail) {
    const InstructionSet& kernel = *GetParam();
    constexpr std::uint32_t kSettled = 5000;
    constexpr std::uint32_t kMaxPeriod = 64;
    const TestView views[] = {
        {"cardioid", {-0.3, -0.1, -0.1, 0.1}, 7, 5, 0xFFFFFFFFu, true, 0.0, 0.0},
        {"period-2 bulb", Around(-1.0, 0.0, 0.2, 0.2), 7, 5, 0xFFFFFFFEu, true, 0.0, 0.0},
        {"period-3 bulb", Around(-0.1226, 0.7449, 0.02, 0.02), 7, 5, 0xFFFFFFFFu, true, 0.0, 0.0},
        {"negative zero orbit", {-0.6, -0.2, -0.0, -0.5}, 7, 1, 0xFFFFFFFFu, true, 0.0, -0.0},
    };
    for (const TestView& view : views) {
        const ImageMapping mapping(view.bounds, view.width, view.height);
        EscapeParams params = ParamsOf(view);
        std::vector<EscapeResult> row(view.width);
        for (std::uint32_t j = 0; j < view.height; ++j) {
            const double y = mapping.Y(j);
            kernel.run(params, mapping, y, 0, view.width, row.data());
            for (std::uint32_t k = 0; k < view.width; ++k) {
                const double x = mapping.X(k);
                std::vector<EscapeResult> settled;
                for (std::uint32_t d = kSettled; d <= kSettled + kMaxPeriod; ++d)
                    settled.push_back(IterateEscape(EscapeParams{view.usePoint, view.constantReal, view.constantImag, d}, x, y));
                std::uint32_t period = 1;
                while (period <= kMaxPeriod && !SameResult({settled[0].count + period, settled[0].re, settled[0].im},
                                                           settled[period]))
                    ++period;
                ASSERT_LE(period, kMaxPeriod) << view.name << ": pixel (" << k << ", " << j << ") is not periodic by "
                                              << kSettled << " steps";
                const EscapeResult& last = settled[(view.detail - kSettled) % period];
                EXPECT_TRUE(SameResult({view.detail, last.re, last.im}, row[k]))
                    << kernel.name << ", view \"" << view.name << "\", pixel (" << k << ", " << j << ")";
            }
        }
    }
}

// Parts of a row start at any column, so that the mapping is done per pixel, not per run.
TEST_P(EachKernel, GivesTheSameResultsForAnyPartOfARow) {
    const InstructionSet& kernel = *GetParam();
    const TestView& view = kViews[0];
    const EscapeParams params = ParamsOf(view);
    const ImageMapping mapping(view.bounds, view.width, view.height);
    const std::uint32_t j = 217;
    const double y = mapping.Y(j);
    struct Part {
        std::uint32_t first, count;
    };
    for (Part part : {Part{0, 0}, Part{1, 1}, Part{3, 5}, Part{250, 13}, Part{333, 267}, Part{599, 1}}) {
        std::vector<EscapeResult> results(part.count + 1, EscapeResult{12345, 1.0, 2.0});
        kernel.run(params, mapping, y, part.first, part.count, results.data());
        for (std::uint32_t i = 0; i < part.count; ++i)
            EXPECT_TRUE(SameResult(IterateEscape(params, mapping.X(part.first + i), y), results[i]))
                << kernel.name << ", columns from " << part.first << ", pixel " << i;
        EXPECT_EQ(results[part.count].count, 12345u) << kernel.name << " wrote past the end of its part";
    }
}

// The reference picture: the reference loop and the palette, pixel by pixel.
std::vector<std::uint32_t> ReferencePicture(const ExplorerSettings& settings) {
    const EscapeParams params = EscapeParamsOf(settings);
    const ImageMapping mapping(settings.bounds, settings.width, settings.height);
    std::vector<std::uint32_t> words(static_cast<std::size_t>(settings.width) * settings.height);
    for (std::uint32_t j = 0; j < settings.height; ++j) {
        for (std::uint32_t k = 0; k < settings.width; ++k) {
            EscapeResult r = IterateEscape(params, mapping.X(k), mapping.Y(j));
            words[static_cast<std::size_t>(j) * settings.width + k] =
                r.count == settings.detail ? 0u : ColourForEscape(WordOrderOf(settings.engine), r.count, r.re, r.im);
        }
    }
    return words;
}

TEST_P(EachKernel, ComputeImageDrawsTheReferencePicture) {
    const InstructionSet& kernel = *GetParam();
    const std::string previous = ActiveKernelName();
    ASSERT_TRUE(ChooseInstructionSet(kernel.name));
    EXPECT_STREQ(ActiveKernelName(), kernel.name);
    for (const TestView& view : kViews) {
        for (RenderEngine engine : {RenderEngine::OpenGL, RenderEngine::Gdi}) {
            ExplorerSettings settings = SettingsOf(view);
            settings.engine = engine;
            std::vector<std::uint32_t> words(static_cast<std::size_t>(view.width) * view.height);
            ComputeImage(PictureOfSettings(settings, view.width, view.height), words.data());
            EXPECT_EQ(words, ReferencePicture(settings)) << kernel.name << ", view \"" << view.name << "\"";
        }
    }
    ChooseInstructionSet(previous);
}

INSTANTIATE_TEST_SUITE_P(Kernels, EachKernel, testing::ValuesIn(AllInstructionSets()));

TEST(KernelChoice, NamesPickKernelsTheProcessorRuns) {
    const InstructionSet& fastest = InstructionSetForSetting(nullptr);
    EXPECT_TRUE(fastest.supported());
    EXPECT_STREQ(InstructionSetForSetting("scalar").name, "scalar");
    EXPECT_EQ(&InstructionSetForSetting("no such kernel"), &fastest);
    EXPECT_EQ(&InstructionSetForSetting(""), &fastest);
    for (const InstructionSet& set : BuiltInstructionSets()) {
        const InstructionSet* found = FindInstructionSet(set.name);
        if (set.supported()) {
            EXPECT_EQ(found, &set);
            EXPECT_EQ(&InstructionSetForSetting(set.name), &set);
        } else {
            EXPECT_EQ(found, nullptr) << set.name;
            EXPECT_EQ(&InstructionSetForSetting(set.name), &fastest) << set.name;
        }
    }
    EXPECT_FALSE(ChooseInstructionSet("no such kernel"));
    EXPECT_TRUE(FindInstructionSet(ActiveKernelName()) != nullptr);
}

// The chosen set drives the escape loop, the colouring and the deep row loop alike; a set without
// a deep loop of its own (SSE2) takes the scalar one.
TEST(KernelChoice, OneChoiceServesEveryLoop) {
    const std::string previous = ActiveKernelName();
    for (const InstructionSet& set : BuiltInstructionSets()) {
        if (!set.supported()) continue;
        EXPECT_TRUE(set.run != nullptr && set.colourRun != nullptr) << set.name;
        ASSERT_TRUE(ChooseInstructionSet(set.name));
        EXPECT_EQ(&ActiveInstructionSet(), &set);
        EXPECT_STREQ(ActiveKernelName(), set.name);
        const bool deepVector = std::string(set.name) == "avx2";
        EXPECT_STREQ(ActiveDeepRowKernel().name, deepVector ? "avx2" : "scalar") << set.name;
        EXPECT_EQ(ActiveDeepRowKernel().run == DeepRowScalar, !deepVector) << set.name;
    }
    ChooseInstructionSet(previous);
}

}  // namespace

}  // namespace quorrals

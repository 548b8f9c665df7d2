// Every colour kernel against ColourForEscape, word for word: on the escape results of views chosen
// for their corner cases, and on results made to put the smooth value exactly on and next to the
// points where the colour word changes, where the vector kernels must hand the pixel over. The
// vector kernels' intervals must hold the smooth value whatever logarithm (within one unit in the
// last place) SmoothEscapeValue uses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/escape.h"
#include "engine/kernels/instruction_sets.h"
#include "engine/mapping.h"
#include "engine/palette.h"
#include "engine/explorer_picture.h"
#include "tests/unit/kernel_test_params.h"
#include "tests/unit/test_views.h"

namespace quorrals {

namespace {

// No crafted result has this count, so all of them are escaped points.
constexpr std::uint32_t kCraftedDetail = 5;

const ViewBounds kDefault{};

const TestView kViews[] = {
    {"default", kDefault, 600, 400, 200, true, 0.0, 0.0},
    {"deep", Around(-0.743643887, 0.131825904, 3e-5, 2e-5), 90, 60, 20000, true, 0.0, 0.0},
    {"julia", {-1.5, 1.5, -1.0, 1.0}, 300, 200, 500, false, -0.8, 0.156},
    {"start outside the bailout", {-5.0, 5.0, -5.0, 5.0}, 77, 51, 200, true, 0.0, 0.0},
    // Start points up to modulus 40, so smooth values reach below -1.
    {"zoomed out twice", {-26.0, 22.0, -16.0, 16.0}, 97, 65, 200, true, 0.0, 0.0},
    {"far out", {1e300, 2e300, -1e300, 1e300}, 13, 7, 200, true, 0.0, 0.0},
    {"thrown far out", kDefault, 61, 41, 100, true, 1e150, -3e150},
    {"huge constant", kDefault, 13, 11, 100, true, 1e308, -1.7e308},
    {"large julia constant", {-1.0, 1.0, -1.0, 1.0}, 31, 21, 100, false, 1e5, 3e4},
    {"not-a-number constant", kDefault, 13, 11, 100, true, 0.25, kNaN},
    {"detail 0", {-5.0, 5.0, -5.0, 5.0}, 41, 29, 0, true, 0.0, 0.0},
    {"detail 1", kDefault, 61, 41, 1, true, 0.0, 0.0},
    {"width 1", kDefault, 1, 41, 200, true, 0.0, 0.0},
    {"width 3", kDefault, 3, 41, 200, true, 0.0, 0.0},
    {"width 5", {-1.5, 1.5, -1.0, 1.0}, 5, 41, 500, false, -0.8, 0.156},
    {"width 7", kDefault, 7, 41, 200, true, 0.0, 0.0},
    {"wider than one run", kDefault, 2500, 3, 200, true, 0.0, 0.0},
};

std::uint32_t ReferenceWord(WordOrder order, std::uint32_t detail, const EscapeResult& r) {
    return r.count == detail ? 0u : ColourForEscape(order, r.count, r.re, r.im);
}

// The colouring of each instruction set.
class EachColourKernel : public EachInstructionSet {
protected:
    // The kernel's words for the results against the reference, in both word orders; reports the first
    // few pixels that differ.
    void ExpectReferenceWords(const std::vector<EscapeResult>& results, std::uint32_t detail, const std::string& what) {
        const InstructionSet& kernel = *GetParam();
        for (WordOrder order : {WordOrder::Rgb, WordOrder::Bgr}) {
            std::vector<std::uint32_t> words(results.size() + 1, 0xDEADBEEFu);
            kernel.colourRun(order, detail, results.data(), static_cast<std::uint32_t>(results.size()), words.data());
            int failures = 0;
            for (std::size_t i = 0; i < results.size() && failures < 5; ++i) {
                const EscapeResult& r = results[i];
                const std::uint32_t expected = ReferenceWord(order, detail, r);
                if (words[i] == expected) continue;
                ++failures;
                ADD_FAILURE() << kernel.name << ", " << what << ", word order " << static_cast<int>(order) << ", pixel "
                              << i << ": count " << r.count << " z (" << r.re << ", " << r.im << "), smooth value "
                              << SmoothEscapeValue(r.count, r.re, r.im) << ": expected " << std::hex << expected
                              << ", got " << words[i] << std::dec;
            }
            EXPECT_EQ(words[results.size()], 0xDEADBEEFu) << kernel.name << " wrote past the end, " << what;
        }
    }
};

TEST_P(EachColourKernel, ColoursEveryPixelOfTheViewsLikeTheReference) {
    for (const TestView& view : kViews) {
        const EscapeParams params{view.usePoint, view.constantReal, view.constantImag, view.detail};
        const ImageMapping mapping(view.bounds, view.width, view.height);
        std::vector<EscapeResult> results(std::size_t{view.width} * view.height);
        for (std::uint32_t j = 0; j < view.height; ++j)
            EscapeRunScalar(params, mapping, mapping.Y(j), 0, view.width, results.data() + std::size_t{j} * view.width);
        // Row by row, as ComputeImageRows hands them over, and the whole view as one long run.
        for (std::uint32_t j = 0; j < view.height; ++j) {
            auto first = results.begin() + std::size_t{j} * view.width;
            ExpectReferenceWords({first, first + view.width}, view.detail,
                                 std::string("view \"") + view.name + "\", row " + std::to_string(j));
            if (HasFailure()) return;
        }
        ExpectReferenceWords(results, view.detail, std::string("view \"") + view.name + "\" in one run");
    }
}

// A point (re, 0) with count `count`, and its smooth value.
double ValueAt(std::uint32_t count, double re) { return SmoothEscapeValue(count, re, 0.0); }

// The largest re in [low, high] whose smooth value is still at least `target` (the value falls as
// re grows); low must reach it.
double LastReAtLeast(std::uint32_t count, double target, double low, double high) {
    for (int step = 0; step < 200 && std::nextafter(low, kInf) < high; ++step) {
        double mid = low + (high - low) / 2;
        if (ValueAt(count, mid) >= target) low = mid; else high = mid;
    }
    return low;
}

// The modulus at which the smooth value for this count would be `value`.
double ModulusFor(std::uint32_t count, double value) {
    return std::exp(std::exp((kSmoothingOffset - (value - count)) / kSmoothingFactor));
}

// Points whose smooth values lie exactly on `value` (when some point has it) and on the few doubles
// on either side, reached with `count`.
void AddPointsAround(std::vector<EscapeResult>& results, std::uint32_t count, double value) {
    const double m = ModulusFor(count, value);
    const double low = std::fmax(2.0, m * 0.999), high = m * 1.001;
    double target = value;
    for (int k = 0; k < 3; ++k) target = std::nextafter(target, -kInf);
    for (int k = 0; k < 7; ++k, target = std::nextafter(target, kInf)) {
        const double re = LastReAtLeast(count, target, low, high);
        for (double r : {std::nextafter(re, -kInf), re, std::nextafter(re, kInf)}) results.push_back({count, r, 0.0});
    }
}

// Points on both sides of a change of colour near `value`, with `count`: adjacent re of which the
// first keeps the word of smaller moduli and the second has another.
void AddColourChange(std::vector<EscapeResult>& results, std::uint32_t count, double value, double spread) {
    // The value falls as the modulus grows.
    double low = std::fmax(2.0, ModulusFor(count, value + spread)), high = ModulusFor(count, value - spread);
    if (!(low < high)) return;
    const std::uint32_t first = ColourForEscape(WordOrder::Rgb, count, low, 0.0);
    if (ColourForEscape(WordOrder::Rgb, count, high, 0.0) == first) return;
    for (int step = 0; step < 200 && std::nextafter(low, kInf) < high; ++step) {
        double mid = low + (high - low) / 2;
        if (ColourForEscape(WordOrder::Rgb, count, mid, 0.0) == first) low = mid; else high = mid;
    }
    for (double r : {std::nextafter(low, -kInf), low, high, std::nextafter(high, kInf)}) results.push_back({count, r, 0.0});
}

// Counts for a smooth value near `value` with the modulus between 2.3 and 12: s = v - count lies
// in (-1, 0.6).
std::vector<std::uint32_t> CountsFor(double value) {
    std::vector<std::uint32_t> counts;
    for (double offset : {0.0, 0.5, 0.9}) {
        double count = std::floor(value + offset);
        if (count >= 0 && count <= 4294967295.0 && count != kCraftedDetail) counts.push_back(static_cast<std::uint32_t>(count));
    }
    return counts;
}

// Band starts, the cycle's wrap (also near 2^31 and 2^32), -1, the clamp at 2^32 - 1 and the last band start below it.
std::vector<EscapeResult> ValueBoundaryPoints() {
    std::vector<EscapeResult> results;
    for (double value : {20.0, 40.0, 200.0, 220.0, 240.0, 2000.0, 123460.0, 1048580.0, 2147483800.0, 4294967160.0,
                         4294967280.0, 4294967295.0})
        for (std::uint32_t count : CountsFor(value)) AddPointsAround(results, count, value);
    // Start points (count 0) whose value is -1: modulus 12.2824.
    AddPointsAround(results, 0, -1.0);
    AddPointsAround(results, 0, 0.0);
    return results;
}

// Points on both sides of every change of colour of a few bands of each palette entry: in each
// channel the first, a middle and the last truncation step of the blend. The vector kernels take
// the upper end of each interval as the lower end plus a width that allows for the rounding of
// values up to 2^32, so the last bands below and the first above 2^31 and the last below 2^32
// check that allowance where it is largest.
std::vector<EscapeResult> ChannelStepPoints() {
    std::vector<EscapeResult> results;
    for (std::uint32_t band : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 21u, 1000u, 107374181u, 107374182u,
                               107374183u, 214748362u, 214748363u}) {
        const std::uint32_t index = band % kPaletteCycleLength;
        for (int k = 0; k < 3; ++k) {
            int a = static_cast<int>((kPalette[index] >> (8 * k)) & 0xFFu);
            int b = static_cast<int>((kPalette[index + 1] >> (8 * k)) & 0xFFu);
            int d = std::abs(b - a);
            if (d == 0) continue;
            for (int j : {1, d / 2, d - 1}) {
                const double value = 20.0 * band + 20.0 * j / d;
                for (std::uint32_t count : CountsFor(value)) AddColourChange(results, count, value, 0.5 / d);
            }
        }
    }
    return results;
}

// Results at the edges of the vector path's range and beyond it.
std::vector<EscapeResult> RangeEdgePoints() {
    const double belowTwo = std::nextafter(2.0, 0.0);
    const double dmax = std::numeric_limits<double>::max();
    return {
        {0, 2.0, 0.0},        {0, belowTwo, 0.0},   {1, 0.0, 2.0},         {1, 0.0, belowTwo},
        {0, 1.0, 1.0},        {0, 0.0, 0.0},        {0, -0.0, -0.0},       {3, 1e-310, 0.0},
        {0, -2.5, 0.0},       {0, 5.0, 0.0},        {0, 1e150, 1e150},     {0, 1.3e154, 0.0},
        {0, 1.35e154, 0.0},   {0, dmax, 0.0},       {0, kInf, 0.0},        {0, 0.0, -kInf},
        {0, kNaN, 0.0},       {2, 3.0, kNaN},       {4294967295u, 3.0, 0.0}, {4294967294u, 2.0, 0.0},
        {4294967295u, 1e300, 0.0}, {2147483648u, 3.5, 0.0}, {2147483647u, 3.5, 0.0}, {6, std::exp(1.0), 0.0},
    };
}

TEST_P(EachColourKernel, ColoursSmoothValuesOnAndNextToTheBandStartsLikeTheReference) {
    ExpectReferenceWords(ValueBoundaryPoints(), kCraftedDetail, "band starts, -1 and the clamps");
}

TEST_P(EachColourKernel, ColoursBothSidesOfEveryChannelStepLikeTheReference) {
    ExpectReferenceWords(ChannelStepPoints(), kCraftedDetail, "channel steps");
}

TEST_P(EachColourKernel, ColoursPointsAtAndBeyondTheEdgesOfItsRangeLikeTheReference) {
    ExpectReferenceWords(RangeEdgePoints(), kCraftedDetail, "range edges");
    // Inside points are black whatever they hold, also where their results would be escaped ones.
    const std::vector<EscapeResult> inside = {{7, 3.0, 0.0}, {7, kNaN, 0.0}, {7, 0.0, 0.0}, {7, 1e300, 1e300}};
    ExpectReferenceWords(inside, 7, "inside points");
}

// Named by the parameter's printed name (kernel_test_params.h) rather than a name generator: CTest
// takes that name in place of the index, and the value a generator's name leaves beside it.
INSTANTIATE_TEST_SUITE_P(Kernels, EachColourKernel, testing::ValuesIn(AllInstructionSets()));

// Moduli from the bailout up, denser where the smooth value's logarithms are least kind: just above
// 2, around e (ln m near 1, ln(ln m) near 0) and e^e, and beyond.
std::vector<EscapeResult> BoundsSamples() {
    std::vector<EscapeResult> results;
    std::uint32_t count = 0;
    auto add = [&](double m) {
        const double re = m * 0.6, im = m * 0.8;
        if (re * re + im * im < kBailout) return;  // only escaped points have a smooth value
        results.push_back({count, re, im});
        count = count * 2654435761u + 12345u;  // counts spread over the whole range
    };
    // Up to where re*re + im*im would overflow.
    for (double m = 2.0; m < 1.3e154; m *= 1.0137) add(m);
    for (double centre : {2.0, std::exp(1.0), std::exp(std::exp(1.0))})
        for (int k = -300; k <= 300; ++k) add(centre * (1.0 + k * 1e-9));
    return results;
}

// The smooth value as SmoothEscapeValue forms it, from logarithms `inner` and `outer` units in the
// last place off the ones of this library.
double SmoothValueWithLogs(const EscapeResult& r, int inner, int outer) {
    auto shifted = [](double x, int units) {
        for (; units > 0; --units) x = std::nextafter(x, kInf);
        for (; units < 0; ++units) x = std::nextafter(x, -kInf);
        return x;
    };
    const double m = std::sqrt(r.re * r.re + r.im * r.im);
    const double l = shifted(std::log(shifted(std::log(m), inner)), outer);
    const double s = kSmoothingOffset - l * kSmoothingFactor;
    return s + static_cast<double>(r.count);
}

TEST(ColourKernelBounds, HoldTheSmoothValueForAnyLogarithmWithinOneUnit) {
    const std::vector<EscapeResult> samples = BoundsSamples();
    for (const InstructionSet& kernel : BuiltInstructionSets()) {
        if (kernel.smoothBounds == nullptr || !kernel.supported()) continue;
        std::vector<double> low(samples.size()), high(samples.size());
        kernel.smoothBounds(samples.data(), static_cast<std::uint32_t>(samples.size()), low.data(), high.data());
        int failures = 0;
        for (std::size_t i = 0; i < samples.size() && failures < 5; ++i) {
            const EscapeResult& r = samples[i];
            ASSERT_EQ(SmoothValueWithLogs(r, 0, 0), SmoothEscapeValue(r.count, r.re, r.im));
            // A logarithm within one unit of the true value lies within two of this library's.
            for (int inner = -2; inner <= 2; ++inner) {
                for (int outer = -2; outer <= 2; ++outer) {
                    const double v = SmoothValueWithLogs(r, inner, outer);
                    if (low[i] <= v && v <= high[i]) continue;
                    ++failures;
                    ADD_FAILURE() << kernel.name << ": count " << r.count << " z (" << r.re << ", " << r.im
                                  << "), logarithms " << inner << " and " << outer << " units off: " << v
                                  << " outside [" << low[i] << ", " << high[i] << "]";
                }
            }
            // Narrow enough that hardly any pixel needs the reference.
            const double v = SmoothEscapeValue(r.count, r.re, r.im);
            EXPECT_LE(high[i] - low[i], 1.2e-5 + 4 * (std::nextafter(v, kInf) - v))
                << kernel.name << ": count " << r.count << " z (" << r.re << ", " << r.im << ")";
        }
    }
}

TEST(ColourKernelBounds, LeaveThePointsOutsideTheirRangeToTheReference) {
    const std::vector<EscapeResult> outside = {
        {0, std::nextafter(2.0, 0.0), 0.0}, {0, 0.0, 0.0}, {0, 1e300, 1e300}, {0, kInf, 0.0}, {0, kNaN, 1.0}, {0, 1.0, -kNaN},
    };
    for (const InstructionSet& kernel : BuiltInstructionSets()) {
        if (kernel.smoothBounds == nullptr || !kernel.supported()) continue;
        std::vector<double> low(outside.size()), high(outside.size());
        kernel.smoothBounds(outside.data(), static_cast<std::uint32_t>(outside.size()), low.data(), high.data());
        for (std::size_t i = 0; i < outside.size(); ++i)
            EXPECT_TRUE(std::isnan(low[i]) && std::isnan(high[i])) << kernel.name << ", point " << i;
    }
}

}  // namespace

}  // namespace quorrals

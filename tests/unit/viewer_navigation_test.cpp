/*
 * Tests the viewer's navigation arithmetic without a window: pixel positions, button states and
 * key characters go in, and new bounds or iteration counts come out. ZoomFactorFor picks a factor,
 * CursorInClient decides whether a position counts, and ZoomStep scales the bounds about that
 * position. ApplyViewerKey changes a ViewerState in place and reports which part it acted on. The
 * expected numbers build on the default state: x from -2 to 1, y from -1 to 1, and 200 iterations.
 */
#include "viewer/shell/viewer_navigation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorrals {

namespace {

constexpr std::int32_t kMaxCount = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinCount = std::numeric_limits<std::int32_t>::min();

// The point the shader draws at client position (px, py): x1 + u W, y1 + v H.
struct PlanePoint {
    double x;
    double y;
};
// The size is converted to double before dividing; an integer division would give 0 for every
// pixel inside the window. Row 0 lies on y1.
PlanePoint PointUnder(const ViewBounds& b, std::int32_t px, std::int32_t py, std::uint32_t w,
                      std::uint32_t h) {
    return {b.x1 + (px / static_cast<double>(w)) * (b.x2 - b.x1),
            b.y1 + (py / static_cast<double>(h)) * (b.y2 - b.y1)};
}

TEST(ZoomStep, FactorsAndButtons) {
    // Comparing bits pins the exact doubles, about 0.9709 (1/1.03) and 1.03. The factor multiplies
    // the span, so the smaller one zooms in.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kZoomInFactor), 0x3FEF1165E7254814u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kZoomOutFactor), 0x3FF07AE147AE147Bu);
    EXPECT_EQ(ZoomFactorFor(true, false), kZoomInFactor);
    EXPECT_EQ(ZoomFactorFor(true, true), kZoomInFactor);  // left wins
    EXPECT_EQ(ZoomFactorFor(false, true), kZoomOutFactor);
    EXPECT_FALSE(ZoomFactorFor(false, false).has_value());
}

TEST(ZoomStep, CursorMustLieOnTheClientArea) {
    struct Case {
        std::int32_t x;
        std::int32_t y;
        bool inside;
    };
    // The area is half open: in a 600 by 400 window the last pixel is (599, 399), and 600 or 400
    // is already outside.
    const Case cases[] = {
        {0, 0, true},    {599, 399, true}, {300, 200, true}, {600, 200, false}, {300, 400, false},
        {-1, 200, false}, {300, -1, false}, {-100000, -100000, false}, {kMaxCount, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CursorInClient(c.x, c.y, 600, 400), c.inside) << c.x << ", " << c.y;
    }
    EXPECT_FALSE(CursorInClient(0, 0, 0, 0));  // a minimised window has no client pixel
}

TEST(ZoomStep, CentreOfTheDefaultWindow) {
    // Pixel (300, 200) is half-way across and down, at the plane point (-0.5, 0). The half width
    // of 1.5 shrinks to 1.5/1.03, about 1.456, on both sides of it.
    ViewBounds next = ZoomStep(ViewBounds{}, 300, 200, 600, 400, kZoomInFactor);
    EXPECT_NEAR(next.x1, -0.5 - 1.5 / 1.03, 1e-15);
    EXPECT_NEAR(next.x2, -0.5 + 1.5 / 1.03, 1e-15);
    EXPECT_NEAR(next.y1, -1.0 / 1.03, 1e-15);
    EXPECT_NEAR(next.y2, 1.0 / 1.03, 1e-15);
}

TEST(ZoomStep, KeepsThePointUnderTheCursor) {
    struct Case {
        std::int32_t px;
        std::int32_t py;
        double k;
    };
    const Case cases[] = {
        {0, 0, kZoomInFactor},   {599, 399, kZoomInFactor}, {150, 300, kZoomInFactor},
        {0, 399, kZoomOutFactor}, {450, 17, kZoomOutFactor},
    };
    for (const Case& c : cases) {
        ViewBounds bounds;
        PlanePoint before = PointUnder(bounds, c.px, c.py, 600, 400);
        double width = bounds.x2 - bounds.x1;
        // Repeating the step exposes drift that a single step would hide. After 100 steps the
        // width of 3 becomes about 0.156 zooming in or 57.7 zooming out, while the point under the
        // cursor may move by no more than 1e-12.
        for (int step = 0; step < 100; ++step) bounds = ZoomStep(bounds, c.px, c.py, 600, 400, c.k);
        PlanePoint after = PointUnder(bounds, c.px, c.py, 600, 400);
        EXPECT_NEAR(after.x, before.x, 1e-12) << c.px << ", " << c.py;
        EXPECT_NEAR(after.y, before.y, 1e-12) << c.px << ", " << c.py;
        EXPECT_NEAR(bounds.x2 - bounds.x1, width * std::pow(c.k, 100), 1e-9);
        EXPECT_LT(bounds.x1, bounds.x2);
        EXPECT_LT(bounds.y1, bounds.y2);
    }
}

TEST(Pan, QuarterOfTheViewEachWay) {
    struct Case {
        char key;
        ViewBounds expected;
    };
    // The steps are 3/4 = 0.75 across and 2/4 = 0.5 up or down. These are exact in binary, so the
    // bounds are compared without a tolerance. 'w' lowers both y bounds.
    const Case cases[] = {
        {'w', {-2.0, 1.0, -1.5, 0.5}},
        {'s', {-2.0, 1.0, -0.5, 1.5}},
        {'a', {-2.75, 0.25, -1.0, 1.0}},
        {'d', {-1.25, 1.75, -1.0, 1.0}},
    };
    for (const Case& c : cases) {
        // A fresh state for each key keeps the moves from adding up.
        ViewerState state;
        EXPECT_EQ(ApplyViewerKey(state, c.key), KeyEffect::View) << c.key;
        EXPECT_EQ(state.bounds.x1, c.expected.x1) << c.key;
        EXPECT_EQ(state.bounds.x2, c.expected.x2) << c.key;
        EXPECT_EQ(state.bounds.y1, c.expected.y1) << c.key;
        EXPECT_EQ(state.bounds.y2, c.expected.y2) << c.key;
        EXPECT_EQ(state.iterations, 200) << c.key;
    }
}

TEST(Keys, OnlyTheSixKeysAct) {
    // Keys match by exact character: 'W' and '+' do nothing although 'w' and '=' act.
    for (char key : {'W', 'A', 'S', 'D', '+', '_', ' ', '\r', 'q'}) {
        ViewerState state;
        // Converting to int prints the character code, which keeps '\r' readable in a failure
        // message.
        EXPECT_EQ(ApplyViewerKey(state, key), KeyEffect::None) << int{key};
        EXPECT_EQ(state.iterations, 200);
        EXPECT_EQ(state.bounds.x1, -2.0);
        EXPECT_EQ(state.bounds.y1, -1.0);
    }
}

TEST(Keys, IterationCounts) {
    struct Case {
        std::int32_t before;
        char key;
        std::int32_t after;
    };
    // Halving rounds toward zero: 201 gives 100 and -3 gives -1, where an arithmetic right shift
    // would give -2. Doubling -1073741824 lands exactly on the minimum; one lower has to be
    // clamped.
    const Case cases[] = {
        {200, '=', 400},           {200, '-', 100},           {201, '-', 100},
        {1, '-', 0},               {0, '=', 0},               {0, '-', 0},
        {-3, '-', -1},             {1073741823, '=', 2147483646},
        // Doubling past the 32-bit range stays at its end instead of overflowing.
        {1073741824, '=', kMaxCount}, {kMaxCount, '=', kMaxCount}, {kMaxCount, '-', 1073741823},
        {-1073741824, '=', kMinCount}, {-1073741825, '=', kMinCount}, {kMinCount, '=', kMinCount},
    };
    for (const Case& c : cases) {
        ViewerState state;
        state.iterations = c.before;
        // The effect is Iterations even when the count stays the same, as with 0 or a count
        // already at its limit.
        EXPECT_EQ(ApplyViewerKey(state, c.key), KeyEffect::Iterations);
        EXPECT_EQ(state.iterations, c.after) << c.before << " " << c.key;
    }
}

TEST(Keys, TwentyFourDoublingsFromTheDefaultSaturate) {
    ViewerState state;
    for (int i = 0; i < 23; ++i) ApplyViewerKey(state, '=');
    // 200 times 2^23 is 1677721600, which still fits. The next doubling would be 3355443200, past
    // 2147483647, so it is clamped.
    EXPECT_EQ(state.iterations, 200 << 23);
    ApplyViewerKey(state, '=');
    EXPECT_EQ(state.iterations, kMaxCount);
}

}  // namespace

}  // namespace quorrals

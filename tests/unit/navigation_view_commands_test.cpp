// New views of the zoom and pan commands and the detail arithmetic, from the default view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "navigation/view_commands.h"

namespace quorrals {

namespace {

// Exact comparison is right here because the expected edges are sums of small powers of two, which
// doubles hold without rounding.
void ExpectBounds(const ViewBounds& actual, const ViewBounds& expected) {
    EXPECT_EQ(actual.x1, expected.x1);
    EXPECT_EQ(actual.x2, expected.x2);
    EXPECT_EQ(actual.y1, expected.y1);
    EXPECT_EQ(actual.y2, expected.y2);
}

struct ZoomInCase {
    std::uint16_t column;
    std::uint16_t row;
    ViewBounds expected;
};

// The click at column 300 of 600 lies at x = -2 + 3 * 300 / 600 = -0.5. A quarter of the span is
// 0.75, so the new edges are -0.5 - 0.375 = -0.875 and -0.125. Clicks on the border centre there
// too, and the new view then reaches outside the old one.
TEST(NavigationViewCommands, ZoomInCentresAQuarterOfTheViewOnTheClick) {
    const ZoomInCase cases[] = {
        {300, 200, {-0.875, -0.125, -0.25, 0.25}},
        {0, 0, {-2.375, -1.625, 0.75, 1.25}},  // row 0 is y2 itself
        {600, 400, {0.625, 1.375, -1.25, -0.75}},
    };
    for (const ZoomInCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "click at " << c.column << ", " << c.row);
        std::optional<ViewBounds> bounds = ZoomInBounds(ViewBounds{}, 600, 400, c.column, c.row);
        // The check must abort the test, because the next line dereferences the optional.
        ASSERT_TRUE(bounds.has_value());
        ExpectBounds(*bounds, c.expected);
    }
}

// One dimension of zero is enough for no result, since the click's position is a fraction of both
// width and height.
TEST(NavigationViewCommands, ZoomInIgnoresAClientAreaWithoutPixels) {
    EXPECT_FALSE(ZoomInBounds(ViewBounds{}, 0, 0, 0, 0).has_value());
    EXPECT_FALSE(ZoomInBounds(ViewBounds{}, 600, 0, 10, 0).has_value());
    EXPECT_FALSE(ZoomInBounds(ViewBounds{}, 0, 400, 0, 10).has_value());
}

// The half-span 1.5 becomes 6 about the centre -0.5, giving -6.5 and 5.5. The second line undoes a
// zoom in on the centre and returns to the default view.
TEST(NavigationViewCommands, ZoomOutQuadruplesTheSpanAboutTheCentre) {
    ExpectBounds(ZoomOutBounds(ViewBounds{}), {-6.5, 5.5, -4.0, 4.0});
    ExpectBounds(ZoomOutBounds({-0.875, -0.125, -0.25, 0.25}), {-2.0, 1.0, -1.0, 1.0});
}

// Both edges move by the same amount, 3 / 4 = 0.75 in x or 2 / 4 = 0.5 in y, so the span stays.
// The key w raises y, as y grows towards the top.
TEST(NavigationViewCommands, PanKeysMoveAQuarterOfTheSpan) {
    const struct {
        char key;
        ViewBounds expected;
    } cases[] = {
        {'d', {-1.25, 1.75, -1.0, 1.0}},
        {'a', {-2.75, 0.25, -1.0, 1.0}},
        {'w', {-2.0, 1.0, -0.5, 1.5}},
        {'s', {-2.0, 1.0, -1.5, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key);
        std::optional<ViewBounds> bounds = PanBounds(ViewBounds{}, c.key);
        ASSERT_TRUE(bounds.has_value());
        ExpectBounds(*bounds, c.expected);
    }
    // Keys are case-sensitive, and a key that does not pan gives no view. The message prints the
    // code because '\r' and '\0' are not readable as characters.
    for (char other : {'W', 'A', 'S', 'D', '+', '_', '=', '-', 'x', '\r', '\0'}) {
        EXPECT_FALSE(PanBounds(ViewBounds{}, other).has_value()) << "key code " << int(other);
    }
}

// Once a half-span is below half the spacing of doubles at the centre both edges coincide, and
// zooming out or panning keeps that span of zero.
TEST(NavigationViewCommands, ASpanOfZeroStaysZero) {
    ViewBounds view{0.5, 0.5, 0.25, 0.25};
    ExpectBounds(ZoomOutBounds(view), view);
    ExpectBounds(*PanBounds(view, 'd'), view);
    ExpectBounds(*ZoomInBounds(view, 600, 400, 300, 200), view);

    // The spacing above 0.5 is 2^-53, so narrow is one step wide in x. A zoom in at column 0
    // centres on 0.5 with a half-span of 2^-56, too small to reach a neighbouring double, and both
    // edges round back to 0.5.
    const double spacing = std::nextafter(0.5, 1.0) - 0.5;
    ViewBounds narrow{0.5, 0.5 + spacing, 0.25, 0.25 + spacing};
    std::optional<ViewBounds> deeper = ZoomInBounds(narrow, 600, 400, 0, 400);
    ASSERT_TRUE(deeper.has_value());
    EXPECT_EQ(deeper->x2 - deeper->x1, 0.0);
    EXPECT_EQ(deeper->y2 - deeper->y1, 0.0);
}

// Doubling wraps modulo 2^32: 6000000000 - 4294967296 = 1705032704, and 2147483648 becomes 0.
// Halving drops the remainder, so 1 becomes 0, and from 0 neither key leads away.
TEST(NavigationViewCommands, DetailKeysUseUnsignedArithmetic) {
    const struct {
        std::uint32_t detail;
        std::uint32_t doubled;
        std::uint32_t halved;
    } cases[] = {
        {200, 400, 100},
        {1, 2, 0},
        {0, 0, 0},
        {201, 402, 100},
        {2147483648u, 0, 1073741824u},
        {3000000000u, 1705032704u, 1500000000u},
        {std::numeric_limits<std::uint32_t>::max(), 4294967294u, 2147483647u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoubledDetail(c.detail), c.doubled) << c.detail;
        EXPECT_EQ(HalvedDetail(c.detail), c.halved) << c.detail;
    }
}

// The division truncates: 129 still gives 12, and fewer than ten frames give none.
TEST(NavigationViewCommands, PansTakeATenthOfTheFrames) {
    EXPECT_EQ(PanFrames(120), 12u);
    EXPECT_EQ(PanFrames(9), 0u);
    EXPECT_EQ(PanFrames(129), 12u);
}

}  // namespace

}  // namespace quorrals

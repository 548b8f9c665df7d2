// The palette blend and the two colour byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/escape.h"
#include "engine/palette.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

struct ColourCase {
    double escapeValue;
    std::uint32_t display;
};

TEST(PaletteColour, BlendsBetweenNeighbouringEntries) {
    const ColourCase cases[] = {
        {32.334, 0x6262FF},   // band 1, from blue towards pale blue
        {20.0, 0x0000FF},     // entry 1 exactly
        {19.99, 0x0000FE},    // end of band 0
        {220.0, 0x000080},    // band 11 wraps to entry 0
        {215.0, 0x200060},    // maroon towards navy, truncation leans to the start entry
        {-0.36, 0x00007E},    // start point (5, 0)
        {4.12693264, 0x00009A},
        {0.0, 0x000080},
        {10.0, 0x0000BF},     // halfway from 128 to 255 truncates to 191
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteColour(c.escapeValue), c.display) << c.escapeValue;
    }
}

TEST(PaletteColour, ValuesAtOrBelowMinusOneAndNonFiniteTakeTheColourOfMinusOne) {
    const std::uint32_t darkest = PaletteColour(-1.0);
    EXPECT_EQ(darkest, 0x00007Au);
    EXPECT_EQ(PaletteColour(std::nextafter(-1.0, 0.0)), 0x00007Au);  // continuous at -1
    const double odd[] = {-1.5, -1e300, -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
    for (double v : odd) EXPECT_EQ(PaletteColour(v), darkest) << v;
}

TEST(PaletteColour, HugeValuesStayInRange) {
    EXPECT_EQ(PaletteColour(std::numeric_limits<double>::infinity()) >> 24, 0u);
    EXPECT_EQ(PaletteColour(1e300) >> 24, 0u);
    EXPECT_EQ(PaletteColour(4294967294.86) >> 24, 0u);
}

TEST(ColourForEscape, OpenGlSwapsRedAndBlue) {
    // Escape value 32.334 needs a point; take z with |z| making s = 32.334 - 32 directly.
    EscapeResult r{4, 3.1533355712890625, 0.0};  // the point 0.5 of the default view
    EXPECT_EQ(ColourForEscape(WordOrder::Rgb, r.count, r.re, r.im), 0x00009Au);
    EXPECT_EQ(ColourForEscape(WordOrder::Bgr, r.count, r.re, r.im), 0x9A0000u);
    EXPECT_EQ(SwapRedBlue(0x6262FF), 0xFF6262u);
}

TEST(ColourForEscape, FarOutPointsGetADefinedColour) {
    // |z| overflows to infinity: the escape value is -infinity.
    std::uint32_t c = ColourForEscape(WordOrder::Bgr, 0, 1e300, 1e300);
    EXPECT_EQ(c, SwapRedBlue(0x00007A));
    c = ColourForEscape(WordOrder::Rgb, 0, std::nan(""), 0.0);
    EXPECT_EQ(c, 0x00007Au);
}

}  // namespace

}  // namespace quorrals

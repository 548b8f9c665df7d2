/*
 * Checks the exact strings behind the readout: zoom, probed pixel, colour, formula label and whole
 * numbers. Table rows pair an input with the literal text expected, and the pixel test runs
 * ProbePixel first, then formats the one readout it returns in four ways. Doubles keep a bare
 * trailing point when whole, as in "200.", while UnsignedText and the coordinates do not.
 */
#include "config/readout_text.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/escape.h"
#include "engine/settings.h"

namespace quorrals {

namespace {

// The value is 300 / (x2 - x1) - 100: a width of 0.25 gives 1200 - 100 = 1100, and a width of 0
// divides to infinity, written "1.#INF".
TEST(ZoomText, IsTheMagnificationBeyondAViewThreeUnitsWide) {
    struct Case {
        double x1;
        double x2;
        const char* text;
    };
    const Case cases[] = {
        {-2.0, 1.0, "0."},
        {0.0, 0.25, "1100."},
        {-3.0, 3.0, "-50."},
        {0.0, 1.5, "100."},
        {0.0, 1.0, "200."},
        {1.0, 1.0, "1.#INF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZoomText(c.x1, c.x2), c.text) << c.x1 << " to " << c.x2;
    }
}

TEST(ZoomOf, TakesTheDifferenceFirst) {
    // 300 / (x2 - x1) rounds once per step: 0.1 - (-0.2) is 0.30000000000000004.
    EXPECT_EQ(ZoomOf(-0.2, 0.1), 300.0 / (0.1 - -0.2) - 100.0);
    EXPECT_NE(ZoomOf(-0.2, 0.1), 900.0);
}

TEST(PixelInfoTexts, ShowTheProbeOfTheDefaultView) {
    ExplorerSettings settings;
    settings.engine = RenderEngine::Gdi;
    struct Case {
        std::uint16_t mx;
        std::uint16_t my;
        const char* pixel;
        const char* space;
        const char* escape;
        const char* colour;
    };
    // The shown row counts from the bottom, 399 - my, so my = 200 reads 199 and lies at -1 + 199 *
    // 2 / 400 = -0.005.
    const Case cases[] = {
        {300, 200, "300, 199", "-0.5, -0.005", "200.", "R(0), G(0), B(0) #000000"},
        {0, 399, "0, 0", "-2, -1", "0.640077337186388", "R(0), G(0), B(132) #000084"},
        {400, 199, "400, 200", "0, 0", "200.", "R(0), G(0), B(0) #000000"},
        {599, 399, "599, 0", "0.995, -1", "1.12903170168185", "R(0), G(0), B(135) #000087"},
    };
    for (const Case& c : cases) {
        PixelReadout readout = ProbePixel(settings, c.mx, c.my);
        EXPECT_EQ(PixelCoordinateText(readout), c.pixel) << c.mx << "," << c.my;
        EXPECT_EQ(SpaceCoordinateText(readout), c.space) << c.mx << "," << c.my;
        EXPECT_EQ(EscapeValueText(readout), c.escape) << c.mx << "," << c.my;
        EXPECT_EQ(ColourText(readout.colour), c.colour) << c.mx << "," << c.my;
    }
}

TEST(ColourText, SplitsTheDisplayOrderWord) {
    EXPECT_EQ(ColourText(0xFF8000), "R(255), G(128), B(0) #FF8000");
    EXPECT_EQ(ColourText(0), "R(0), G(0), B(0) #000000");
    EXPECT_EQ(ColourText(0x0000FE), "R(0), G(0), B(254) #0000FE");
    EXPECT_EQ(ColourText(0xA0A0FF), "R(160), G(160), B(255) #A0A0FF");
}

TEST(FormulaLabelText, AddsEachNonzeroPartOfTheConstant) {
    struct Case {
        bool usePoint;
        double re;
        double im;
        const char* label;
    };
    // A part is left out when it equals zero, which -0.0 does too; a negative part brings its own
    // sign in place of the plus.
    const Case cases[] = {
        {true, -0.75, 0.1, "F(z)=z^2+C-0.75+0.1i"},
        {false, 0.285, 0.0, "F(z)=z^2+0.285"},
        {true, 0.0, -1.0, "F(z)=z^2+C-1.i"},
        {false, 0.0, 0.0, "F(z)=z^2"},
        {true, 2.0, 0.0, "F(z)=z^2+C+2."},
        {true, -0.0, -0.0, "F(z)=z^2+C"},
        {false, 1.0 / 3.0, 1e-9, "F(z)=z^2+0.33333333+1.e-009i"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormulaLabelText(c.usePoint, c.re, c.im), c.label) << c.label;
    }
}

TEST(UnsignedText, WritesTheWholeRange) {
    EXPECT_EQ(UnsignedText(0), "0");
    EXPECT_EQ(UnsignedText(200), "200");
    EXPECT_EQ(UnsignedText(4294967295u), "4294967295");
}

}  // namespace

}  // namespace quorrals

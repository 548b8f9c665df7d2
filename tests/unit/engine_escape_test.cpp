// Escape iteration, smooth escape value and the pixel probe.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "engine/escape.h"

namespace quorrals {

namespace {

// Pins the escape iteration to orbits that can be followed by hand, then checks what is built on
// it. IterateEscape returns a count and the last z, SmoothEscapeValue turns these into a
// fractional value, and ProbePixel reports that value with a row and a colour for a pixel. A count
// equal to the detail means inside throughout, so the detail has to be known to read a count. The
// cycle search is tested apart, through the parameters prepared for a picture.
TEST(EscapeConstants, BitPatterns) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kBailout), 0x4010000000000000u);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kSmoothingOffset), 0x3FD4E7936217082Eu);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(kSmoothingFactor), 0x3FF71547652B82D3u);
}

struct PointCase {
    const char* name;
    bool usePoint;
    std::uint32_t detail;
    double x, y;
    std::uint32_t count;
    double escapeValue;  // checked to 1e-8 when the point escaped
};

TEST(IterateEscape, PointsOfThePlane) {
    const PointCase cases[] = {
        {"origin stays", true, 200, 0.0, 0.0, 200, 0},
        {"-2 sits on the bailout", true, 200, -2.0, 0.0, 200, 0},
        {"0.5 escapes after 4 steps", true, 200, 0.5, 0.0, 4, 4.12693264},
        {"2.5 outside at start", true, 200, 2.5, 0.0, 0, 0.452756928},
        {"5 gives a negative value", true, 200, 5.0, 0.0, 0, -0.359922663},
        {"julia z^2 from 1.5", false, 200, 1.5, 0.0, 1, 1.628984585},
        {"detail 0 inside even outside", true, 0, 2.5, 0.0, 0, 0},
    };
    for (const auto& c : cases) {
        ExplorerSettings s;
        s.usePoint = c.usePoint;
        s.detail = c.detail;
        EscapeResult r = IterateEscape(s, c.x, c.y);
        EXPECT_EQ(r.count, c.count) << c.name;
        // Inside points have no smooth value to compare, and the 0 in their table rows is only a
        // filler. Outside, a negative value is legitimate: a start at 5 has count 0 and lies so
        // far out that the value falls to -0.36.
        if (r.count != s.detail) {
            EXPECT_NEAR(SmoothEscapeValue(r.count, r.re, r.im), c.escapeValue, 1e-8) << c.name;
        }
    }
}

// Only a Julia set whose orbit of 0 escapes goes without the search for cycles.
TEST(PictureEscapeParams, SearchesForCyclesWhereAnOrbitCanSettle) {
    const double kNaN = std::nan("");
    struct Case {
        const char* name;
        bool usePoint;
        double constantReal, constantImag;
        bool findCycles;
    } const cases[] = {
        {"plane", true, 0.0, 0.0, true},
        {"shifted plane, constant outside", true, 1.0, 1.0, true},
        {"julia, attracting 3-cycle", false, -0.123, 0.745, true},
        {"julia, attracting 2-cycle", false, -1.0, 0.0, true},
        {"julia at the cusp, parabolic", false, 0.25, 0.0, true},
        {"julia just past the cusp, 0 escapes after about 300 steps", false, 0.2501, 0.0, false},
        {"julia outside, 0 escapes after 252 steps", false, -0.8, 0.156, false},
        {"julia far outside", false, 2.0, 2.0, false},
        {"julia, constant not a number", false, kNaN, 0.0, false},
    };
    // An attracting cycle of z^2 + c always draws in the orbit of 0, so if 0 escapes there is none
    // to find. In the plane every pixel has its own c, so one constant decides nothing and the
    // search stays on. At 0.25 the orbit creeps towards 0.5 and never escapes; at 0.2501 it slips
    // past after some 300 steps, far beyond a detail of 7.
    for (const Case& c : cases) {
        ExplorerSettings s;
        s.usePoint = c.usePoint;
        s.constantReal = c.constantReal;
        s.constantImag = c.constantImag;
        s.detail = 7;  // the test follows the orbit of 0 whatever the detail
        const EscapeParams params = PictureEscapeParams(EscapeParamsOf(s));
        EXPECT_EQ(params.findCycles, c.findCycles) << c.name;
        EXPECT_EQ(params.detail, 7u) << c.name;
    }
}

TEST(IterateEscape, FinalZIsLastValueOrStartPoint) {
    ExplorerSettings s;
    EscapeResult r = IterateEscape(s, 0.5, 0.0);
    // The orbit is 0.5, 0.75, 1.0625, 1.62890625, 3.1533355712890625. Each value fits a double
    // exactly, so equality is safe to ask for.
    EXPECT_EQ(r.re, 3.1533355712890625);
    EXPECT_EQ(r.im, 0.0);
    // The start is already outside, so no step is taken and z is the start point itself.
    r = IterateEscape(s, 2.5, -1.25);
    EXPECT_EQ(r.re, 2.5);
    EXPECT_EQ(r.im, -1.25);
}

// The count alone cannot tell an escape on step 4 from an orbit that used up a detail of 4. A
// point that escapes on step n needs a detail of at least n + 1 to show as outside.
TEST(IterateEscape, EscapeOnTheLastAllowedStepCountsAsInside) {
    ExplorerSettings s;
    s.detail = 4;  // 0.5 first exceeds the bailout on step 4
    EXPECT_EQ(IterateEscape(s, 0.5, 0.0).count, 4u);
    s.detail = 5;
    EXPECT_EQ(IterateEscape(s, 0.5, 0.0).count, 4u);
}

// Comparisons with NaN are false, so a loop that left only on |z|^2 > bailout would run to the
// full detail. Going on has to depend on |z|^2 being within the bailout.
TEST(IterateEscape, NotANumberEscapesAtOnce) {
    ExplorerSettings s;
    EscapeResult r = IterateEscape(s, std::nan(""), 0.0);
    EXPECT_EQ(r.count, 0u);
    r = IterateEscape(s, INFINITY, 0.0);
    EXPECT_EQ(r.count, 0u);
}

TEST(IterateEscape, ConstantShiftsTheMandelbrotFamily) {
    ExplorerSettings s;
    s.constantReal = 0.25;  // c = x + 0.25: the origin becomes the point 0.25, on the boundary
    s.detail = 50;
    EXPECT_EQ(IterateEscape(s, 0.0, 0.0).count, 50u);
    // The 2 has |z|^2 equal to the bailout of 4 and must not count as escaped, or the result would
    // be 2.
    s.constantReal = 1.0;  // 0, 1, 2, 5: escapes on step 3
    EXPECT_EQ(IterateEscape(s, 0.0, 0.0).count, 3u);
}

// The row counts from the bottom while my counts from the top: with 400 rows, my = 200 is row 199
// and my = 399 is row 0. Inside pixels report the detail, here 200, as their value and colour 0.
struct ProbeCase {
    RenderEngine engine;
    std::uint16_t mx, my;
    std::uint32_t row;
    double escapeValue;
    std::uint32_t colour;
};

TEST(ProbePixel, ReadoutsInDisplayOrderForEitherEngine) {
    const ProbeCase cases[] = {
        {RenderEngine::OpenGL, 300, 200, 199, 200.0, 0},
        {RenderEngine::OpenGL, 400, 199, 200, 200.0, 0},
        // (0, 399) is the point (-2, -1), outside at the start: 0x000084 in display order.
        {RenderEngine::OpenGL, 0, 399, 0, 0.6400773, 0x000084},
        {RenderEngine::Gdi, 0, 399, 0, 0.6400773, 0x000084},
    };
    for (const auto& c : cases) {
        ExplorerSettings s;
        s.engine = c.engine;
        PixelReadout r = ProbePixel(s, c.mx, c.my);
        EXPECT_EQ(r.pixelX, c.mx);
        EXPECT_EQ(r.pixelRow, c.row);
        EXPECT_NEAR(r.escapeValue, c.escapeValue, 1e-7) << c.mx << "," << c.my;
        EXPECT_EQ(r.colour, c.colour) << c.mx << "," << c.my;
    }
}

// With no steps allowed the count equals the detail, both 0, so the pixel is inside and black.
TEST(ProbePixel, DetailZeroShowsZeroAndBlack) {
    ExplorerSettings s;
    s.detail = 0;
    PixelReadout r = ProbePixel(s, 599, 0);
    EXPECT_EQ(r.escapeValue, 0.0);
    EXPECT_EQ(r.colour, 0u);
}

}  // namespace

}  // namespace quorrals

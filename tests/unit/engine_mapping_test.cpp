// Pixel-to-plane mappings of the picture and of the mouse probe.
#include <gtest/gtest.h>

#include "engine/mapping.h"

namespace quorrals {

namespace {

struct ImageCase {
    std::uint32_t k, j;
    double x, y;
};

// The comparisons are exact, so the order of the arithmetic matters. Column 599 gives 599 * 3 /
// 600 - 2, about 0.995: the upper bounds of the view are never reached, while the lower ones are
// hit by column and row 0.
TEST(ImageMapping, DefaultViewPixels) {
    const ImageCase cases[] = {
        {0, 0, -2.0, -1.0},
        {300, 200, -0.5, 0.0},
        {599, 399, 0.9950000000000001, 0.9950000000000001},
    };
    ExplorerSettings s;
    ImageMapping m(s.bounds, s.width, s.height);
    for (const auto& c : cases) {
        EXPECT_EQ(m.X(c.k), c.x) << "k=" << c.k;
        EXPECT_EQ(m.Y(c.j), c.y) << "j=" << c.j;
    }
}

struct ProbeCase {
    std::uint16_t mx, my;
    std::uint32_t row;
    double x, y;
};

// Mouse rows run downwards and picture rows upwards, so my = 0 is row 399 at the top of the plane.
TEST(ProbeMapping, DefaultViewPositions) {
    const ProbeCase cases[] = {
        {0, 0, 399, -2.0, 0.9950000000000001},
        {599, 399, 0, 0.9950000000000001, -1.0},
        {400, 199, 200, 0.0, 0.0},
    };
    ExplorerSettings s;
    for (const auto& c : cases) {
        ProbePoint p = ProbeMapping(s, c.mx, c.my);
        EXPECT_EQ(p.row, c.row) << c.mx << "," << c.my;
        EXPECT_EQ(p.x, c.x) << c.mx << "," << c.my;
        EXPECT_EQ(p.y, c.y) << c.mx << "," << c.my;
    }
}

TEST(ProbeMapping, QuotientFirstDiffersFromImageOrder) {
    // (k / w) * dx and (k * dx) / w round differently for some pixels; both orders are kept.
    ExplorerSettings s;
    ImageMapping m(s.bounds, s.width, s.height);
    int differing = 0;
    for (std::uint16_t k = 0; k < s.width; ++k) {
        ProbePoint p = ProbeMapping(s, k, 0);
        double quotientFirst = (static_cast<double>(k) / 600.0) * 3.0 + -2.0;
        EXPECT_EQ(p.x, quotientFirst);
        if (p.x != m.X(k)) ++differing;
    }
    // At least one of the 600 columns must differ. If both mappings were given the same order of
    // operations, this would fail even though each result stayed close to the right point.
    EXPECT_GT(differing, 0);
}

TEST(ProbeMapping, RowBelowPictureWrapsUnsigned) {
    ExplorerSettings s;
    // The row is 400 - 1 - 400 in unsigned arithmetic, so it becomes the largest 32-bit value
    // instead of -1. Code that indexes by row has to check the range first.
    ProbePoint p = ProbeMapping(s, 0, 400);  // one row below the client area
    EXPECT_EQ(p.row, 0xFFFFFFFFu);
}

}  // namespace

}  // namespace quorrals

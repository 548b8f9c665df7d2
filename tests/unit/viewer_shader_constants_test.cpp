/*
 * Checks the register values computed from the view bounds and the iteration count, bit for bit.
 * MakeShaderConstants builds the whole block, while ViewConstant, IterationConstant and
 * LoopConstant build single registers that must agree with it. The count appears twice, as a float
 * in c3 and as an integer in i0, so both have to follow a change of iterations.
 */
#include "viewer/render/shader_constants.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "viewer/shell/viewer_navigation.h"
#include "viewer/shell/viewer_state.h"

namespace quorrals {

namespace {

std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Bits are compared instead of values, so a negative zero does not pass for zero and a difference
// in the last place is caught.
void ExpectRegister(const FloatRegister& actual, const std::array<std::uint32_t, 4>& bits,
                    const char* name) {
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(Bits(actual[k]), bits[k]) << name << " component " << "xyzw"[k] << " = " << actual[k];
    }
}

TEST(ShaderConstants, DefaultViewBlock) {
    ViewerState state;
    ShaderConstants constants = MakeShaderConstants(state.bounds, state.iterations);
    // c0 holds width, height, y1 and x1, in that order, so the lower bounds come after the spans
    // and y comes before x.
    ExpectRegister(constants.c[0], {0x40400000, 0x40000000, 0xBF800000, 0xC0000000}, "c0 (3, 2, -1, -2)");
    ExpectRegister(constants.c[1], {0x3F800000, 0, 0x3F800000, 0xBF800000}, "c1");
    ExpectRegister(constants.c[2], {0, 0x3F800000, 0, 0x40000000}, "c2");
    ExpectRegister(constants.c[3], {0x3F800000, 0x3F800000, 0, 0x43480000}, "c3 (1, 1, 0, 200)");
    ExpectRegister(constants.c[4], {0x40800000, 0x3B888889, 0x3EA73C9B, 0xBFB8AA3B}, "c4");
    ExpectRegister(constants.c[5], {0x3F317218, 0, 0, 0}, "c5");
    EXPECT_EQ(constants.i0, (IntRegister{200, 0, 0, 0}));
}

// The registers a key rewrites, after one key on the default view.
TEST(ShaderConstants, RegistersAfterKeys) {
    struct Case {
        char key;
        std::array<std::uint32_t, 4> c0;
        std::array<std::uint32_t, 4> c3;
        std::int32_t i0;
    };
    // Panning changes one component of c0 because the spans stay the same: 'w' moves y1 from -1 to
    // -1.5 in the third, 'a' moves x1 from -2 to -2.75 in the fourth. '=' and '-' change c3 and i0
    // together. '+' does nothing and must leave the defaults.
    const Case cases[] = {
        {'w', {0x40400000, 0x40000000, 0xBFC00000, 0xC0000000}, {0x3F800000, 0x3F800000, 0, 0x43480000}, 200},
        {'s', {0x40400000, 0x40000000, 0xBF000000, 0xC0000000}, {0x3F800000, 0x3F800000, 0, 0x43480000}, 200},
        {'a', {0x40400000, 0x40000000, 0xBF800000, 0xC0300000}, {0x3F800000, 0x3F800000, 0, 0x43480000}, 200},
        {'d', {0x40400000, 0x40000000, 0xBF800000, 0xBFA00000}, {0x3F800000, 0x3F800000, 0, 0x43480000}, 200},
        {'=', {0x40400000, 0x40000000, 0xBF800000, 0xC0000000}, {0x3F800000, 0x3F800000, 0, 0x43C80000}, 400},
        {'-', {0x40400000, 0x40000000, 0xBF800000, 0xC0000000}, {0x3F800000, 0x3F800000, 0, 0x42C80000}, 100},
        {'+', {0x40400000, 0x40000000, 0xBF800000, 0xC0000000}, {0x3F800000, 0x3F800000, 0, 0x43480000}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("key ") + c.key);
        ViewerState state;
        ApplyViewerKey(state, c.key);
        ShaderConstants constants = MakeShaderConstants(state.bounds, state.iterations);
        ExpectRegister(ViewConstant(state.bounds), c.c0, "c0 alone");
        ExpectRegister(constants.c[0], c.c0, "c0");
        ExpectRegister(IterationConstant(state.iterations), c.c3, "c3 alone");
        ExpectRegister(constants.c[3], c.c3, "c3");
        EXPECT_EQ(LoopConstant(state.iterations), (IntRegister{c.i0, 0, 0, 0}));
    }
}

TEST(ShaderConstants, ViewIsRoundedToSingleAfterTheDifference) {
    // 1 + 2^-30 is not a float, but the width 2^-30 computed in double is.
    ViewBounds bounds{1.0, 1.0 + 0x1p-30, 0.5, 0.5 + 0x1p-29};
    // Rounding the bounds first would lose the width: floats just above 1 are 2^-23 apart, so 1 +
    // 2^-30 becomes 1 and the difference 0.
    FloatRegister c0 = ViewConstant(bounds);
    EXPECT_EQ(c0[0], 0x1p-30f);
    EXPECT_EQ(c0[1], 0x1p-29f);
    EXPECT_EQ(c0[2], 0.5f);
    EXPECT_EQ(c0[3], 1.0f);
}

TEST(ShaderConstants, CountsAtTheEndsOfTheRange) {
    // 16777217 is 2^24 + 1, which a float cannot hold: c3 gets 16777216 while i0 keeps the exact
    // count. The minimum is written as a subtraction because 2147483648 does not fit in an int.
    const std::int32_t counts[] = {0, -1, 2147483647, -2147483647 - 1, 16777217};
    for (std::int32_t n : counts) {
        EXPECT_EQ(IterationConstant(n)[3], static_cast<float>(n)) << n;
        EXPECT_EQ(LoopConstant(n)[0], n);
    }
    EXPECT_EQ(Bits(IterationConstant(2147483647)[3]), 0x4F000000u);  // 2^31 after rounding
}

}  // namespace

}  // namespace quorrals

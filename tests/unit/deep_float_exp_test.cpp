// The extended-exponent numbers take doubles apart and put them together by their bits where the
// values are normal: those paths must give frexp's and ldexp's results (and the doubles' sums)
// exactly, on both sides of the subnormal and overflow edges where they hand over to the library.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "engine/deep/float_exp.h"

namespace quorrals {

namespace {

std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(DeepFloatExp, SplitsAndJoinsDoublesAsFrexpAndLdexp) {
    const double values[] = {1.0, -1.0, 0.75, -0.5, 3.0, 0x1.fffffffffffffp0, DBL_MAX, -DBL_MAX, DBL_MIN,
                             -DBL_MIN, DBL_MIN * 1.5, DBL_TRUE_MIN, -DBL_TRUE_MIN, DBL_MIN / 3.0, 1e-300, 7e299};
    for (double v : values) {
        int k = 0;
        const double m = std::frexp(v, &k);
        const FloatExp x = FxFromDouble(v);
        EXPECT_EQ(Bits(x.m), Bits(m)) << v;
        EXPECT_EQ(x.e, k) << v;
        // Shifted to every exponent about the edges of the double range, back to a double.
        for (std::int64_t shift : {-1200, -1100, -1075, -1074, -1073, -1030, -1023, -1022, -1021, -1, 0, 1, 1023,
                                   1024, 1025, 1100}) {
            const FloatExp y{x.m, shift};
            const double want = shift < -1100 ? 0.0 : std::ldexp(x.m, static_cast<int>(shift));
            EXPECT_EQ(Bits(FxToDouble(y)), Bits(want)) << v << " at 2^" << shift;
        }
    }
    // Sums and products of normal values are the doubles' own, the smaller term shifted by its bits.
    const double terms[] = {1.0, -0.75, 3.0, 0x1.fffffffffffffp-1, 1e-10, -1e-19, 0x1p-64, 0x1p-66, 5e20};
    for (double a : terms) {
        for (double b : terms) {
            const FloatExp x = FxFromDouble(a), y = FxFromDouble(b);
            EXPECT_EQ(Bits(FxToDouble(FxAdd(x, y))), Bits(a + b)) << a << " + " << b;
            EXPECT_EQ(Bits(FxToDouble(FxMul(x, y))), Bits(a * b)) << a << " * " << b;
        }
    }
    EXPECT_EQ(FxFromDouble(0.0).e, 0);
    EXPECT_TRUE(std::isinf(FxToDouble(FxNormal(1.0, 5000))));
}

// The steps are written once for doubles and FloatExp: the operators must order and round as the
// doubles do wherever doubles hold the values, signs and zeros included.
TEST(DeepFloatExp, OperatorsOrderAndRoundAsDoubles) {
    const double values[] = {0.0, 1.0, -1.0, 0.75, -0.75, 3.0, -3.0, 1e-300, -1e-300, 7e299, -7e299, 0x1p-64};
    for (double a : values) {
        for (double b : values) {
            const FloatExp x = FxFromDouble(a), y = FxFromDouble(b);
            EXPECT_EQ(x < y, a < b) << a << " < " << b;
            EXPECT_EQ(Bits(FxToDouble(FxMin(x, y))), Bits(a < b ? a : b)) << a << ", " << b;
        }
    }
    // A complex product and sum, and |z|^2, in the operators' one order.
    const Complex<double> z{0.75, -0x1.3p-3}, w{-1.5e-5, 0x1.fffffffffffffp-1}, c{1e-10, 3.0};
    const Complex<double> plain = (2.0 * z + w) * w + c;
    const Complex<FloatExp> zx{FxFromDouble(z.re), FxFromDouble(z.im)}, wx{FxFromDouble(w.re), FxFromDouble(w.im)},
        cx{FxFromDouble(c.re), FxFromDouble(c.im)};
    const Complex<FloatExp> extended = (2.0 * zx + wx) * wx + cx;
    EXPECT_EQ(Bits(FxToDouble(extended.re)), Bits(plain.re));
    EXPECT_EQ(Bits(FxToDouble(extended.im)), Bits(plain.im));
    EXPECT_EQ(Bits(FxToDouble(Norm(extended))), Bits(Norm(plain)));
    // Far below the doubles, order still follows the exponents, and a product scales exactly.
    const FloatExp tiny{0.5, -5000}, tinier{0.75, -5001};
    EXPECT_TRUE(tinier < tiny);
    EXPECT_TRUE(-tiny < -tinier);
    EXPECT_FALSE(tiny < tinier);
    const FloatExp twice = 2.0 * tiny;
    EXPECT_EQ(twice.m, 0.5);
    EXPECT_EQ(twice.e, -4999);
}

}  // namespace

}  // namespace quorrals

// The one reader of decimal text under the deep mode's numbers: what it takes apart and what it
// refuses, and how both numbers built on it meet exponents beyond what it reads exactly.
#include <gtest/gtest.h>

#include "engine/deep/decimal_text.h"
#include "engine/deep/deep_view.h"
#include "engine/deep/fixed_real.h"

namespace quorrals {

namespace {

TEST(DeepDecimalText, TakesNumbersApartAndRefusesOtherText) {
    struct Case {
        const char* text;
        bool negative;
        const char* whole;
        const char* fraction;
        std::int64_t exponent;
    };
    const std::int64_t held = kDecimalExponentLimit + 1;
    const Case numbers[] = {
        {"0", false, "0", "", 0},
        {"-1.25", true, "1", "25", 0},
        {"+.5E+2", false, "", "5", 2},
        {"7.", false, "7", "", 0},
        {"00012.50e-0021", false, "00012", "50", -21},
        {"3E7", false, "3", "", 7},
        {"1e0000000000000000009", false, "1", "", 9},
        {"1e1000000000", false, "1", "", kDecimalExponentLimit},
        {"1e-1000000001", false, "1", "", -held},
        {"-2e99999999999999999999999", true, "2", "", held},
    };
    for (const Case& c : numbers) {
        DecimalText d;
        ASSERT_TRUE(ScanDecimal(c.text, d)) << c.text;
        EXPECT_EQ(d.negative, c.negative) << c.text;
        EXPECT_EQ(d.whole, c.whole) << c.text;
        EXPECT_EQ(d.fraction, c.fraction) << c.text;
        EXPECT_EQ(d.exponent, c.exponent) << c.text;
    }
    const char* others[] = {"",    "+",    "-",   ".",   "-.",  "e5",   "1e",  "1e+",  "1e-",   "1.2.3", "1..2",
                            "0x10", "inf", "nan", " 1", "1 ", "1d5", "1D-5", "1,5", "--1", "+-1",  "1e5.5", "1e5e5",
                            "1e+-5", "1.e", "5%"};
    for (const char* text : others) {
        DecimalText d;
        d.exponent = 42;
        EXPECT_FALSE(ScanDecimal(text, d)) << text;
        EXPECT_EQ(d.exponent, 42) << text;
    }
}

// Exponents held beyond the limit: too large for both numbers, or below the fixed point's last
// bit (0 there) and no radius above 0. Up to the limit a radius is still read.
TEST(DeepDecimalText, BothNumbersMeetHeldExponentsByTheirRanges) {
    struct Case {
        const char* text;
        bool fixedAccepted;
        bool fixedZero;
        bool radiusAccepted;
    };
    const Case cases[] = {
        {"1e-1000000001", true, true, false},  {"-1e-99999999999", true, true, false},
        {"1e1000000001", false, false, false}, {"0e99999999999", true, true, false},
        {"1e-1000000000", true, true, true},   {"+2.5e-300", true, true, true},
        {"-2.5", true, false, false},          {"+4e18", true, false, true},
    };
    for (const Case& c : cases) {
        FixedReal f = FixedFromDouble(1.0, 3);
        EXPECT_EQ(FixedFromDecimal(c.text, 3, f), c.fixedAccepted) << c.text;
        if (c.fixedAccepted) {
            EXPECT_EQ(FixedIsZero(f), c.fixedZero) << c.text;
        }
        FloatExp r{};
        EXPECT_EQ(FloatExpFromDecimal(c.text, r), c.radiusAccepted) << c.text;
    }
    FloatExp r{};
    ASSERT_TRUE(FloatExpFromDecimal("1e-1000000000", r));
    // 10^-(10^9) = 2^-3321928094.9
    EXPECT_EQ(r.e, -3321928094);
}

}  // namespace

}  // namespace quorrals

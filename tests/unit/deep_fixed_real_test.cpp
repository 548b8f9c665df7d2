// The deep mode's numbers against MPFR: fixed-point products and squares within a unit of their
// last limb, decimal text read to the last bit kept (fixed texts and seeded ones of every shape),
// and radii far below the double range.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdlib>
#include <random>
#include <string>

#include "engine/deep/deep_view.h"
#include "engine/deep/fixed_real.h"

namespace quorrals {

namespace {

// The exact value of a fixed-point number.
void ToMpfr(const FixedReal& a, mpfr_t out) {
    // A negative number is held in two's complement, so it is negated first, its limbs are summed
    // as an unsigned magnitude, and the sign goes back on at the end. With 2 limbs, -1.5 is stored
    // as 2^63 and 2^64 - 2; negated, these are 2^63 and 1, and 1 + 2^63 * 2^-64 = 1.5.
    const bool negative = FixedIsNegative(a);
    const FixedReal m = negative ? FixedSub(FixedZero(a.limbs), a) : a;
    // The caller initialises out, and its precision must cover 64 * a.limbs bits, or the additions
    // below would round and the value would no longer be exact.
    mpfr_set_zero(out, 1);
    mpfr_t limb;
    mpfr_init2(limb, 64);
    for (int i = 0; i < a.limbs; ++i) {
        mpfr_set_ui(limb, static_cast<unsigned long>(m.limb[i]), MPFR_RNDN);
        // The top limb holds the integer part and each limb below it weighs 2^-64 of the next:
        // with 3 limbs the weights are 2^-128, 2^-64 and 1.
        mpfr_mul_2si(limb, limb, 64L * (i - (a.limbs - 1)), MPFR_RNDN);
        mpfr_add(out, out, limb, MPFR_RNDN);
    }
    if (negative) mpfr_neg(out, out, MPFR_RNDN);
    mpfr_clear(limb);
}

// |got - want| in units of the last limb.
double UnitsApart(const FixedReal& got, mpfr_t want) {
    mpfr_t g;
    mpfr_init2(g, 64 * kMaxFixedLimbs + 64);
    ToMpfr(got, g);
    mpfr_sub(g, g, want, MPFR_RNDN);
    // Scaling by the fraction bits turns one unit of the last limb into 1.0: with 3 limbs that
    // unit is 2^-128, so a difference of 2^-129 comes out as 0.5. Only the small difference is
    // then rounded to a double, not the long numbers themselves.
    mpfr_mul_2si(g, g, 64L * (got.limbs - 1), MPFR_RNDN);
    double units = mpfr_get_d(g, MPFR_RNDN);
    mpfr_clear(g);
    return units < 0 ? -units : units;
}

TEST(DeepFixedReal, ProductsAndSquaresLieWithinTwoUnitsOfTheExactOnes) {
    const char* values[] = {"0", "1", "-1", "1.9999999999999999999999999999999999999999999", "-0.7436438870371587077806",
                            "0.13182590420531229282109735487476726526298859967904297493", "-3.5e-30", "2e-300",
                            "3.14159265358979323846264338327950288419716939937510582097494459230781640628"};
    for (int limbs : {2, 3, 10, kMaxFixedLimbs}) {
        mpfr_t x, y, exact;
        // Sums and differences of the widest operands fit these bits without rounding. A product
        // of two such operands may not, but its rounding error is far below one unit of the last
        // limb. The variadic MPFR calls need the closing null to be passed as a pointer of their
        // own type.
        mpfr_inits2(64 * kMaxFixedLimbs + 128, x, y, exact, static_cast<mpfr_ptr>(nullptr));
        for (const char* a : values) {
            FixedReal fa{};
            ASSERT_TRUE(FixedFromDecimal(a, limbs, fa)) << a;
            // The operand is read back from its fixed-point form, so that only the arithmetic is
            // measured and not the truncation of the text. With 2 limbs, for example, 2e-300 lies
            // below the 64 fraction bits and is simply zero.
            ToMpfr(fa, x);
            mpfr_sqr(exact, x, MPFR_RNDN);
            EXPECT_LE(UnitsApart(FixedSquare(fa), exact), 2.0) << a << "^2, " << limbs << " limbs";
            for (const char* b : values) {
                FixedReal fb{};
                ASSERT_TRUE(FixedFromDecimal(b, limbs, fb)) << b;
                ToMpfr(fb, y);
                mpfr_mul(exact, x, y, MPFR_RNDN);
                EXPECT_LE(UnitsApart(FixedMul(fa, fb), exact), 2.0) << a << " * " << b << ", " << limbs << " limbs";
                mpfr_add(exact, x, y, MPFR_RNDN);
                // Fixed-point sums drop no bits, so unlike the products they must match exactly.
                EXPECT_EQ(UnitsApart(FixedAdd(fa, fb), exact), 0.0) << a << " + " << b;
                mpfr_sub(exact, x, y, MPFR_RNDN);
                EXPECT_EQ(UnitsApart(FixedSub(fa, fb), exact), 0.0) << a << " - " << b;
            }
        }
        mpfr_clears(x, y, exact, static_cast<mpfr_ptr>(nullptr));
    }
}

// The reference orbit's step takes each magnitude once; its bits must be those of the formula.
TEST(DeepFixedReal, SquarePlusGivesTheFormulasBits) {
    const char* values[] = {"0", "-1.5", "0.13182590420531229282109735487476726526298859967904297493",
                            "-0.7436438870371587077806454349364257504760996232125506021", "-3.5e-30", "1.99"};
    for (int limbs : {2, 8, kMaxFixedLimbs}) {
        for (const char* re : values) {
            for (const char* im : values) {
                FixedComplex z{};
                FixedComplex c{};
                ASSERT_TRUE(FixedFromDecimal(re, limbs, z.re) && FixedFromDecimal(im, limbs, z.im));
                ASSERT_TRUE(FixedFromDecimal(im, limbs, c.re) && FixedFromDecimal("-0.25", limbs, c.im));
                // The expected values are taken before FixedSquarePlus, which overwrites z.
                const FixedReal ri = FixedMul(z.re, z.im);
                const FixedReal wantRe = FixedAdd(FixedSub(FixedSquare(z.re), FixedSquare(z.im)), c.re);
                // The product is cut to the kept limbs first and doubled afterwards. Doubling
                // first could change the last bit: 5.5 units cut to 5 and doubled give 10, while
                // 11 units need no cut.
                const FixedReal wantIm = FixedAdd(FixedAdd(ri, ri), c.im);
                FixedSquarePlus(z, c);
                for (int i = 0; i < limbs; ++i) {
                    ASSERT_EQ(z.re.limb[i], wantRe.limb[i]) << re << ", " << im << ", limb " << i;
                    ASSERT_EQ(z.im.limb[i], wantIm.limb[i]) << re << ", " << im << ", limb " << i;
                }
            }
        }
    }
}

TEST(DeepFixedReal, ReadsDecimalTextToTheLastBitKept) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // The fourth to last pair of limits matters as much as the syntax: 4.6e18 is accepted and 5e18
    // refused, although a signed 64-bit integer part would reach about 9.2e18. Text too small for
    // the fraction, such as 1e-5000, is accepted and not treated as an error.
    const Case cases[] = {
        {"0.1", true}, {"-0.1", true}, {"+1.25", true}, {".5E+2", true}, {"3e-21", true}, {"00012.50", true},
        {"1e-5000", true}, {"4e18", true}, {"-4.6e18", true},
        {"", false}, {"-", false}, {".", false}, {"1e", false}, {"1e+", false}, {"1.2.3", false}, {"0x10", false},
        {"inf", false}, {"nan", false}, {" 1", false}, {"1 ", false}, {"5e18", false}, {"1e30", false},
    };
    mpfr_t want;
    mpfr_init2(want, 64 * kMaxFixedLimbs + 128);
    for (const Case& c : cases) {
        FixedReal f{};
        ASSERT_EQ(FixedFromDecimal(c.text, 10, f), c.accepted) << c.text;
        if (!c.accepted) continue;
        mpfr_set_str(want, c.text[0] == '+' ? c.text + 1 : c.text, 10, MPFR_RNDN);
        // Truncated toward zero: less than one unit of the last limb away.
        EXPECT_LT(UnitsApart(f, want), 1.0) << c.text;
    }
    mpfr_clear(want);
    // A centre of a million digits reads as fast as one of a thousand: the rest lie below the fraction.
    const std::string longText = "0." + std::string(1000000, '3');
    FixedReal third{};
    ASSERT_TRUE(FixedFromDecimal(longText, kMaxFixedLimbs, third));
    FixedReal big{};
    // Leading zeros must not count toward the size of the integer part, and the nines must be cut
    // off rather than rounded up, which would carry into the integer limb and make it end in 2.
    ASSERT_TRUE(FixedFromDecimal(std::string(1000000, '0') + "7" + std::string(17, '1') + "." + std::string(1000000, '9'),
                                 3, big));
    EXPECT_EQ(big.limb[2], 711111111111111111ull);
}

TEST(DeepFixedReal, ReadsRadiiFarBelowTheDoubleRange) {
    const char* texts[] = {"1e-1000", "2.5e-300", "0.000123456789012345678901234567", "7", "1e-4400", "9.99e300", "+1"};
    mpfr_t want, got;
    mpfr_inits2(128, want, got, static_cast<mpfr_ptr>(nullptr));
    for (const char* text : texts) {
        FloatExp r{};
        ASSERT_TRUE(FloatExpFromDecimal(text, r)) << text;
        mpfr_set_str(want, text[0] == '+' ? text + 1 : text, 10, MPFR_RNDN);
        mpfr_set_d(got, r.m, MPFR_RNDN);
        mpfr_mul_2si(got, got, static_cast<long>(r.e), MPFR_RNDN);
        mpfr_div(got, got, want, MPFR_RNDN);
        mpfr_sub_ui(got, got, 1, MPFR_RNDN);
        EXPECT_LT(std::abs(mpfr_get_d(got, MPFR_RNDN)), 1e-14) << text;
    }
    mpfr_clears(want, got, static_cast<mpfr_ptr>(nullptr));
    for (const char* bad : {"0", "0.000", "-1", "-0.5", "inf", "1e", "1e-99999999999", "x", ""}) {
        FloatExp r{};
        EXPECT_FALSE(FloatExpFromDecimal(bad, r)) << bad;
    }
}

// Decimal text of every shape that ScanDecimal reads: a sign or none, digits on either side of
// the point or both, leading and trailing zeros, and an exponent of either letter and sign.
std::string RandomDecimalText(std::mt19937_64& random, bool positive, int lowest, int highest) {
    const auto below = [&](std::uint64_t n) { return static_cast<int>(random() % n); };
    const auto digits = [&](int count) {
        std::string d;
        for (int n = 0; n < count; ++n) d += static_cast<char>('0' + (below(4) == 0 ? 0 : below(10)));
        return d;
    };
    std::string text = positive ? (below(4) == 0 ? "+" : "") : (below(2) == 0 ? "-" : below(3) == 0 ? "+" : "");
    const std::string whole = digits(below(25));
    std::string fraction = digits(below(25));
    if (whole.empty() && fraction.empty()) fraction = digits(1 + below(20));
    text += whole;
    if (!fraction.empty() || below(2) == 0) text += "." + fraction;
    if (below(4) != 0) {
        const int e = lowest + below(static_cast<std::uint64_t>(highest - lowest + 1));
        text += below(2) == 0 ? "e" : "E";
        text += e < 0 ? "-" : (below(2) == 0 ? "+" : "");
        text += std::string(static_cast<std::size_t>(below(3)), '0') + std::to_string(e < 0 ? -e : e);
    }
    return text;
}

// MPFR reads the same texts but for a leading "+".
void SetFromText(mpfr_t out, const std::string& text) {
    ASSERT_EQ(mpfr_set_str(out, text[0] == '+' ? text.c_str() + 1 : text.c_str(), 10, MPFR_RNDN), 0) << text;
}

TEST(DeepFixedReal, ReadsSeededDecimalTextsAsMpfrTruncatedTowardZero) {
    std::mt19937_64 random(20270105);
    mpfr_t want, got;
    mpfr_inits2(64 * kMaxFixedLimbs + 256, want, got, static_cast<mpfr_ptr>(nullptr));
    mpfr_t limit;
    mpfr_init2(limit, 64);
    mpfr_set_ui_2exp(limit, 1, 62, MPFR_RNDN);
    for (int n = 0; n < 3000; ++n) {
        const std::string text = RandomDecimalText(random, false, -60, 40);
        const int limbs = n % 3 == 0 ? 2 : n % 3 == 1 ? 5 : 20;
        SetFromText(want, text);
        FixedReal f{};
        const bool accepted = FixedFromDecimal(text, limbs, f);
        ASSERT_EQ(accepted, mpfr_cmpabs(want, limit) < 0) << text;
        if (!accepted) continue;
        // Below the exact value by less than one unit of the last limb, toward zero.
        ToMpfr(f, got);
        mpfr_sub(got, got, want, MPFR_RNDN);
        mpfr_mul_2si(got, got, 64L * (limbs - 1), MPFR_RNDN);
        const double units = mpfr_get_d(got, MPFR_RNDN);
        EXPECT_LT(std::abs(units), 1.0) << text << ", " << limbs << " limbs";
        EXPECT_LE(mpfr_sgn(want) < 0 ? -units : units, 0.0) << text << ", " << limbs << " limbs";
    }
    mpfr_clears(want, got, limit, static_cast<mpfr_ptr>(nullptr));
}

TEST(DeepFixedReal, ReadsSeededRadiiAsMpfrDoes) {
    std::mt19937_64 random(1000000007);
    mpfr_t want, got;
    mpfr_inits2(128, want, got, static_cast<mpfr_ptr>(nullptr));
    for (int n = 0; n < 3000; ++n) {
        const std::string text = RandomDecimalText(random, true, -5000, 400);
        SetFromText(want, text);
        FloatExp r{};
        const bool accepted = FloatExpFromDecimal(text, r);
        ASSERT_EQ(accepted, !mpfr_zero_p(want)) << text;
        if (!accepted) continue;
        // Powers of ten by repeated squaring: 10^n within about n roundings, n at most the
        // value's decimal exponent and the digits after the first 19.
        const double decimalExponent = std::abs(static_cast<double>(mpfr_get_exp(want)) * 0.30103);
        mpfr_set_d(got, r.m, MPFR_RNDN);
        mpfr_mul_2si(got, got, static_cast<long>(r.e), MPFR_RNDN);
        mpfr_div(got, got, want, MPFR_RNDN);
        mpfr_sub_ui(got, got, 1, MPFR_RNDN);
        EXPECT_LT(std::abs(mpfr_get_d(got, MPFR_RNDN)), (decimalExponent + 100.0) * 0x1p-53) << text;
    }
    mpfr_clears(want, got, static_cast<mpfr_ptr>(nullptr));
    // A sign other than "+" is no radius.
    FloatExp r{};
    EXPECT_FALSE(FloatExpFromDecimal("-2.5e-300", r));
}

}  // namespace

}  // namespace quorrals

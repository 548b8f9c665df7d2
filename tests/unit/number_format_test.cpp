/*
 * Pins down the exact text that doubles are written as and the way text is read back into doubles.
 * FormatGeneral is checked at several digit counts and FormatShortGeneral at its fixed six; they
 * differ in the trailing point, in where exponent form starts and in how a carry affects that
 * choice. ParseRealPrefix returns a value and the number of characters used, and ParseReal must
 * return the same value. The tests are tables of cases that share no state, so they can run in any
 * order.
 */
#include "config/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace quorrals {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct GeneralCase {
    double value;
    const char* fifteen;
    const char* eight;
};

// Values below 0.1 and those with more integer digits than allowed take exponent form, with at
// least three exponent digits. The point stays even with nothing after it, unless the integer
// digits use up the whole count: 12345678 has no point at eight digits but has one at fifteen. The
// form is chosen before rounding carries: 99999999.5 at eight digits becomes 100000000, while
// 100000000.0 itself becomes 1.e+008. Negative zero loses its sign.
TEST(FormatGeneral, WritesFifteenAndEightDigits) {
    const GeneralCase cases[] = {
        {1.0, "1.", "1."},
        {0.5, "0.5", "0.5"},
        {0.05, "5.e-002", "5.e-002"},
        {1234.5, "1234.5", "1234.5"},
        {-2.0, "-2.", "-2."},
        {0.0, "0.", "0."},
        {-0.0, "0.", "0."},
        {0.1, "0.1", "0.1"},
        {0.099, "9.9e-002", "9.9e-002"},
        {-0.75, "-0.75", "-0.75"},
        {1.0 / 3.0, "0.333333333333333", "0.33333333"},
        {2.0 / 3.0, "0.666666666666667", "0.66666667"},
        {1234567.0, "1234567.", "1234567."},
        {12345678.0, "12345678.", "12345678"},
        {100000000.0, "100000000.", "1.e+008"},
        {123456789012345.0, "123456789012345", "1.2345679e+014"},
        {1e15, "1.e+015", "1.e+015"},
        {9.999999999, "9.999999999", "10."},
        {99999999.5, "99999999.5", "100000000"},
        {0.999999999, "0.999999999", "1."},
        {-1.5e-7, "-1.5e-007", "-1.5e-007"},
        {1e-300, "1.e-300", "1.e-300"},
        {kInf, "1.#INF", "1.#INF"},
        {-kInf, "-1.#INF", "-1.#INF"},
        // Carries in exponent form raise the exponent; the smallest and largest doubles.
        {9.9999999999e-5, "9.9999999999e-005", "1.e-004"},
        {5e-324, "4.94065645841247e-324", "4.9406565e-324"},
        {1.7976931348623157e308, "1.79769313486232e+308", "1.7976931e+308"},
    };
    for (const GeneralCase& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value, 15), c.fifteen) << "value " << c.value;
        EXPECT_EQ(FormatGeneral(c.value, 8), c.eight) << "value " << c.value;
    }
}

// Rounding happens twice, first to seventeen digits and then to the requested count, half up both
// times. Rounding the exact value once would turn 0.123456785 into 0.12345678, as the double lies
// just below the tie.
TEST(FormatGeneral, RoundsHalfUpOnTheDigitsAlreadyRoundedToSeventeen) {
    struct Case {
        double value;
        int digits;
        const char* text;
    };
    const Case cases[] = {
        // Exactly 0.1234567849999999994...: the 17 digits end "8500000000", which then round up.
        {0.123456785, 8, "0.12345679"},
        // Exact ties round up where nearest-even would round down.
        {1234567.25, 8, "1234567.3"},
        {0.125, 2, "0.13"},
        {1000000000000000.25, 17, "1000000000000000.3"},
        {2.5, 1, "3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatGeneral(c.value, c.digits), c.text) << c.value << " with " << c.digits;
    }
}

// The kinds differ only in their bits, so they are built from bit patterns. A negative quiet NaN
// with no other fraction bit set is IND; one more bit makes it QNAN. The last pattern is a
// signalling NaN, which is written as QNAN too.
TEST(FormatGeneral, NamesEachKindOfNaN) {
    const double invalid = std::bit_cast<double>(std::uint64_t{0xFFF8000000000000u});
    EXPECT_EQ(FormatGeneral(invalid, 15), "-1.#IND");
    EXPECT_EQ(FormatGeneral(kInf - kInf, 15), "-1.#IND");
    EXPECT_EQ(FormatGeneral(std::bit_cast<double>(std::uint64_t{0x7FF8000000000000u}), 15), "1.#QNAN");
    EXPECT_EQ(FormatGeneral(std::bit_cast<double>(std::uint64_t{0xFFF8000000000001u}), 8), "-1.#QNAN");
    EXPECT_EQ(FormatGeneral(std::bit_cast<double>(std::uint64_t{0x7FF0000000000001u}), 8), "1.#QNAN");
}

// Here the trailing point is dropped, fixed form reaches down to 0.0001, and the form is chosen
// after rounding: 999999.5 rounds to seven integer digits and so becomes 1e+006.
TEST(FormatShortGeneral, WritesSixDigitsLikePercentG) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {-0.75, "-0.75"},
        {0.0001, "0.0001"},
        {0.00012345678, "0.000123457"},
        {1.5e-5, "1.5e-005"},
        {100000.0, "100000"},
        {1234567.0, "1.23457e+006"},
        {0.0, "0"},
        {-2.0, "-2"},
        {-1.0, "-1"},
        {999999.5, "1e+006"},
        {-0.005, "-0.005"},
        {0.9950000000000001, "0.995"},
        {1e-300, "1e-300"},
        {kInf, "1.#INF"},
        {-kInf, "-1.#INF"},
        {kInf - kInf, "-1.#IND"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatShortGeneral(c.value), c.text) << "value " << c.value;
    }
}

// The length counts leading white space and the sign, so " -1.5e0xyz" uses 7 characters. An
// exponent letter, which may also be d or D, counts only when a digit follows it or its sign:
// "1e+" stops after the 1. Hexadecimal is not read, so "0x1A" is the 0 before the x. Leading zeros
// in an exponent must not count as a huge exponent.
TEST(ParseReal, ReadsTheLongestNumericPrefix) {
    struct Case {
        const char* text;
        double value;
        std::size_t length;
    };
    const Case cases[] = {
        {"1", 1.0, 1},
        {" -1.5e0xyz", -1.5, 7},
        {"\t\n\v\f\r+2.5", 2.5, 9},
        {"1.5abc", 1.5, 3},
        {"1,5", 1.0, 1},
        {".5", 0.5, 2},
        {"5.", 5.0, 2},
        {"-.25", -0.25, 4},
        {"1e", 1.0, 1},
        {"1e+", 1.0, 1},
        {"1e-x", 1.0, 1},
        {"2.5d2", 250.0, 5},
        {"2.5D-1", 0.25, 6},
        {"2.5E+1", 25.0, 6},
        {"1..5", 1.0, 2},
        {"0x1A", 0.0, 1},
        {"0.1", 0.1, 3},
        {"-0.75", -0.75, 5},
        {"123456789012345678901234567890", 123456789012345678901234567890.0, 30},
        {"0.00000000000000000000000000000000000000000000000001234", 1.234e-50, 55},
        {"4.9406564584124654e-324", 5e-324, 23},
        {"1.7976931348623157e308", 1.7976931348623157e308, 22},
        {"1e0000000000000000000000000000002", 100.0, 33},
    };
    for (const Case& c : cases) {
        RealPrefix prefix = ParseRealPrefix(c.text);
        EXPECT_EQ(prefix.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(prefix.length, c.length) << '"' << c.text << '"';
        EXPECT_EQ(ParseReal(c.text), c.value) << '"' << c.text << '"';
    }
}

// A length of 0 is what tells a missing number from a real zero. White space alone or a lone sign
// uses no characters either.
TEST(ParseReal, GivesZeroWithoutANumber) {
    for (const char* text : {"", "abc", "-", "+", ".", "-.", " ", "inf", "-inf", "nan", "e5", "+-1"}) {
        RealPrefix prefix = ParseRealPrefix(text);
        EXPECT_EQ(prefix.value, 0.0) << '"' << text << '"';
        // Needed beside the comparison above, because -0.0 equals 0.0 and "-" must not leave a
        // negative zero.
        EXPECT_FALSE(std::signbit(prefix.value)) << '"' << text << '"';
        EXPECT_EQ(prefix.length, 0u) << '"' << text << '"';
    }
}

TEST(ParseReal, KeepsTheSignOfZero) {
    EXPECT_TRUE(std::signbit(ParseReal("-0")));
    EXPECT_TRUE(std::signbit(ParseReal("-0.000e5")));
    EXPECT_FALSE(std::signbit(ParseReal("0")));
}

// Digits and exponent must be weighed together: "0.00000000001e320" is 1e309, beyond the largest
// double, and 1e22 * 1e-350 is below the smallest. "2e-324" gives zero because it is less than
// half of the smallest subnormal, about 4.94e-324. An exponent too long for an integer still gives
// infinity.
TEST(ParseReal, OverflowsToInfinityAndUnderflowsToZero) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"1e999", kInf},
        {"-1e999", -kInf},
        {"1.8e308", kInf},
        {"1d99999999999999999999", kInf},
        {"0.00000000001e320", kInf},
        {"1e-999", 0.0},
        {"-1e-999", -0.0},
        {"2e-324", 0.0},
        {"10000000000000000000000e-350", 0.0},
    };
    for (const Case& c : cases) {
        double value = ParseReal(c.text);
        EXPECT_EQ(value, c.value) << c.text;
        // An underflow keeps the sign of the text, which the equality above cannot see.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
    }
}

}  // namespace

}  // namespace quorrals

/*
 * Feeds typed settings to CheckTypedSettings and raw texts to ReadUnsignedText, and compares the
 * outcome with tables of expected results. CheckTypedSettings takes six real texts and three
 * integers that have already been read. It answers with a message for the first fault, or with a
 * null message and the converted values. The tests look at values after confirming that the
 * message is null. The integer side is covered in two halves: ReadUnsignedText turns a text into
 * an IntegerRead, and the settings tests build such reads by hand.
 */
#include "config/settings_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace quorrals {

namespace {

// The order is x1, x2, y1, y2, then the real and imaginary parts of the constant. TypedReals is
// filled by position in these tests, so swapping two texts still compiles.
const TypedReals kDefaultReals{"-2.", "1.", "-1.", "1.", "0.", "0."};

// Holds the number as unsigned 32 bits, so a test can pass values past the signed range, such as
// 3000000000.
IntegerRead Read(std::uint32_t value) { return {value, true}; }
// The false flag marks the failure, not the zero: a detail of Read(0) is accepted and applied as
// 1, while this value gives kIntegralValueMessage.
constexpr IntegerRead kUnreadable{0, false};

// Width, height and detail, in that order.
const TypedIntegers kDefaultIntegers{Read(600), Read(400), Read(200)};

// Faults are ranked: bounds order first, then unreadable integers, then dimensions. Rows with two
// faults pin the ranking. For example, x from 1 to -2 with an unreadable width must report the
// bounds, and width 5 with an unreadable detail must report the integer.
TEST(CheckTypedSettings, ShowsTheFirstFaultOnly) {
    struct Case {
        const char* name;
        TypedReals reals;
        TypedIntegers integers;
        const char* message;  // null: accepted
    };
    // Both dimensions accept 100 to 2000 inclusive, hence the rows at 99 and 2001. A text without
    // a number counts as 0, so "abc" to "1" is a valid range but "0" to "abc" is 0 against 0 and
    // fails. Overflowing texts become infinities, which are ordered like other bounds: minus to
    // plus infinity passes, while two equal infinities fail.
    const Case cases[] = {
        {"defaults", kDefaultReals, kDefaultIntegers, nullptr},
        {"equal x bounds", {"1", "1", "-1", "1", "0", "0"}, kDefaultIntegers, kBoundsOrderMessage},
        {"x in reverse", {"1", "-2", "-1", "1", "0", "0"}, kDefaultIntegers, kBoundsOrderMessage},
        {"equal y bounds", {"-2", "1", "0.5", "0.5", "0", "0"}, kDefaultIntegers, kBoundsOrderMessage},
        {"y in reverse", {"-2", "1", "1", "-1", "0", "0"}, kDefaultIntegers, kBoundsOrderMessage},
        {"bounds before integers", {"1", "-2", "-1", "1", "0", "0"},
         {kUnreadable, Read(400), Read(200)}, kBoundsOrderMessage},
        {"bounds before dimensions", {"-2", "1", "1", "-1", "0", "0"},
         {Read(5), Read(400), Read(200)}, kBoundsOrderMessage},
        {"width unreadable", kDefaultReals, {kUnreadable, Read(400), Read(200)}, kIntegralValueMessage},
        {"height unreadable", kDefaultReals, {Read(600), kUnreadable, Read(200)}, kIntegralValueMessage},
        {"detail unreadable", kDefaultReals, {Read(600), Read(400), kUnreadable}, kIntegralValueMessage},
        {"integers before dimensions", kDefaultReals, {Read(5), Read(400), kUnreadable},
         kIntegralValueMessage},
        {"width 99", kDefaultReals, {Read(99), Read(400), Read(200)}, kDimensionsMessage},
        {"width 2001", kDefaultReals, {Read(2001), Read(400), Read(200)}, kDimensionsMessage},
        {"height 99", kDefaultReals, {Read(600), Read(99), Read(200)}, kDimensionsMessage},
        {"height 2001", kDefaultReals, {Read(600), Read(2001), Read(200)}, kDimensionsMessage},
        {"width 3000000000 is negative", kDefaultReals, {Read(3000000000u), Read(400), Read(200)},
         kDimensionsMessage},
        {"width 100, height 2000", kDefaultReals, {Read(100), Read(2000), Read(200)}, nullptr},
        {"width 2000, height 100", kDefaultReals, {Read(2000), Read(100), Read(200)}, nullptr},
        {"unreadable texts read as 0", {"abc", "1", "-1", "1", "abc", ""}, kDefaultIntegers, nullptr},
        {"text 0 against abc", {"0", "abc", "-1", "1", "0", "0"}, kDefaultIntegers,
         kBoundsOrderMessage},
        {"infinite bounds", {"-1e999", "1e999", "-1e999", "1e999", "0", "0"}, kDefaultIntegers,
         nullptr},
        {"both infinities equal", {"1e999", "1e999", "-1", "1", "0", "0"}, kDefaultIntegers,
         kBoundsOrderMessage},
    };
    for (const Case& c : cases) {
        SettingsCheck check = CheckTypedSettings(c.reals, c.integers);
        if (c.message == nullptr) {
            // The streamed part is evaluated only when the expectation fails, so a null message is
            // never printed here.
            EXPECT_EQ(check.message, nullptr) << c.name << ": " << check.message;
        } else {
            // A failed ASSERT leaves the whole test, so the rows after it are not run. The text is
            // then compared by content, not by pointer.
            ASSERT_NE(check.message, nullptr) << c.name;
            EXPECT_STREQ(check.message, c.message) << c.name;
        }
    }
}

TEST(CheckTypedSettings, ConvertsEveryRealFieldByItsLongestNumericPrefix) {
    // Leading blanks are skipped and conversion stops where the number ends: "-1,5" stops at the
    // comma and gives -1, and "1e" drops the exponent that has no digits and gives 1. The four
    // bounds must still come out in order, or the check would return a message instead of values.
    SettingsCheck check =
        CheckTypedSettings({" -1.5e0xyz", "1.5abc", "-1,5", "1e", "abc", "-0.75d1"}, kDefaultIntegers);
    ASSERT_EQ(check.message, nullptr);
    EXPECT_EQ(check.values.x1, -1.5);
    EXPECT_EQ(check.values.x2, 1.5);
    EXPECT_EQ(check.values.y1, -1.0);
    EXPECT_EQ(check.values.y2, 1.0);
    EXPECT_EQ(check.values.constantReal, 0.0);
    // The letter d also introduces an exponent: -0.75 times 10 gives -7.5.
    EXPECT_EQ(check.values.constantImag, -7.5);
}

TEST(CheckTypedSettings, KeepsInfiniteBoundsAsInfinities) {
    // 1e400 and 1e999 both exceed the largest double, about 1.8e308. The two constants have no
    // order to keep, so a positive infinity followed by a negative one is accepted there.
    SettingsCheck check = CheckTypedSettings({"-1e999", "1e999", "-1", "1e400", "1e999", "-1e999"},
                                             kDefaultIntegers);
    ASSERT_EQ(check.message, nullptr);
    EXPECT_TRUE(std::isinf(check.values.x1) && check.values.x1 < 0);
    EXPECT_TRUE(std::isinf(check.values.x2) && check.values.x2 > 0);
    EXPECT_TRUE(std::isinf(check.values.y2) && check.values.y2 > 0);
    EXPECT_TRUE(std::isinf(check.values.constantReal) && std::isinf(check.values.constantImag));
}

TEST(CheckTypedSettings, AppliesADetailBelowOneAsOne) {
    struct Case {
        std::uint32_t typed;
        std::uint32_t applied;
    };
    // The limit follows the signed 32-bit reading: 2147483647 is kept, but 2147483648 reads as
    // -2147483648 and 4294967295 as -1, so both are raised to 1 like a plain 0.
    const Case cases[] = {
        {0, 1},           {1, 1},           {200, 200},          {2147483647u, 2147483647u},
        {2147483648u, 1}, {4294967295u, 1}, {3000000000u, 1},
    };
    for (const Case& c : cases) {
        SettingsCheck check = CheckTypedSettings(kDefaultReals, {Read(600), Read(400), Read(c.typed)});
        ASSERT_EQ(check.message, nullptr) << c.typed;
        EXPECT_EQ(check.values.detail, c.applied) << c.typed;
    }
}

TEST(CheckTypedSettings, PassesTheSizeAndBoundsThrough) {
    // All nine inputs differ, so two swapped fields would show up. 0.285 and 0.01 have no exact
    // binary form, so the conversion must round to the same double as the compiler does for the
    // literals below.
    SettingsCheck check =
        CheckTypedSettings({"-0.5", "0.25", "-0.125", "0.375", "0.285", "0.01"},
                           {Read(801), Read(123), Read(50)});
    ASSERT_EQ(check.message, nullptr);
    EXPECT_EQ(check.values.x1, -0.5);
    EXPECT_EQ(check.values.x2, 0.25);
    EXPECT_EQ(check.values.y1, -0.125);
    EXPECT_EQ(check.values.y2, 0.375);
    EXPECT_EQ(check.values.constantReal, 0.285);
    EXPECT_EQ(check.values.constantImag, 0.01);
    EXPECT_EQ(check.values.width, 801);
    EXPECT_EQ(check.values.height, 123);
    EXPECT_EQ(check.values.detail, 50u);
}

TEST(ReadUnsignedText, TakesEveryUnsigned32BitNumberAndNothingElse) {
    struct Case {
        const char* text;
        bool translated;
        std::uint32_t value;
    };
    // Blanks are skipped, then digits are read up to the first other character, so "0x10" gives 0.
    // A sign is refused even in "-0". Overflow depends on the value and not on the number of
    // digits: "0004294967295" fits, while 4294967296 is one too many.
    const Case cases[] = {
        {"600", true, 600},
        {"0", true, 0},
        {"4294967295", true, 4294967295u},
        {"0004294967295", true, 4294967295u},
        {"4294967296", false, 0},
        {"5000000000", false, 0},
        {"99999999999999999999999", false, 0},
        {"  42", true, 42},
        {"\t7", true, 7},
        {"12abc", true, 12},
        {"1 2", true, 1},
        {"", false, 0},
        {"   ", false, 0},
        {"-5", false, 0},
        {"-0", false, 0},
        {"+5", false, 0},
        {"abc", false, 0},
        {"0x10", true, 0},
    };
    for (const Case& c : cases) {
        IntegerRead read = ReadUnsignedText(c.text);
        EXPECT_EQ(read.translated, c.translated) << '"' << c.text << '"';
        // Checked for failed reads too: they must leave the value at 0.
        EXPECT_EQ(read.value, c.value) << '"' << c.text << '"';
    }
}

}  // namespace

}  // namespace quorrals

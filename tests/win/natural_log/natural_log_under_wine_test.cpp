// The Windows build's NaturalLog against MPFR's correctly rounded results, tabulated: the same rows
// pass in the native unit test, so both builds compute the same bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdio>

#include "engine/natural_log.h"
#include "tests/unit/natural_log_cases.h"

namespace quorrals {

TEST(NaturalLogUnderWine, MatchesTheMpfrTable) {
    for (const NaturalLogCase& c : kNaturalLogCases) {
        char argument[32];
        std::snprintf(argument, sizeof argument, "%a", c.x);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(NaturalLog(c.x)), c.expected) << "log " << argument;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(NaturalLogByExactPath(c.x)), c.expected) << "exact path: log " << argument;
    }
}

}  // namespace quorrals

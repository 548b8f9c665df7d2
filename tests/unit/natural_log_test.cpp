// NaturalLog bit for bit against MPFR's correctly rounded logarithm: the special values, the
// tabulated hard cases, and a spread of arguments over the smooth escape value's range and beyond,
// with every build of it that this processor runs giving the same bits.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/cpu_features.h"
#include "engine/natural_log.h"
#include "engine/natural_log_variants.h"
#include "tests/unit/natural_log_cases.h"

namespace quorrals {

#ifndef NATURAL_LOG_TEST_ARGUMENTS
#define NATURAL_LOG_TEST_ARGUMENTS 100000000
#endif

static_assert(LDBL_MANT_DIG >= 64, "the screen needs a long double wider than double");

namespace {

std::uint64_t Bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Every way to the logarithm this processor runs: the builds by name and the exact path alone.
std::vector<double (*)(double)> EveryLog() {
    std::vector<double (*)(double)> logs{NaturalLog, NaturalLogPortable, NaturalLogByExactPath};
#if defined(QUORRALS_X86_LOG)
    if (CpuSupportsAvx2()) logs.push_back(NaturalLogAvx2);
#endif
    return logs;
}

// The build NaturalLog does not call, where the processor runs two; else NaturalLog itself.
double OtherBuild(double x) {
#if defined(QUORRALS_X86_LOG)
    if (CpuSupportsAvx2()) return NaturalLogPortable(x);
#endif
    return NaturalLog(x);
}

// MPFR's logarithm at 53 bits, rounded to nearest: the correctly rounded double.
class MpfrLog {
public:
    MpfrLog() {
        mpfr_init2(argument_, 53);
        mpfr_init2(result_, 53);
    }
    ~MpfrLog() {
        mpfr_clear(argument_);
        mpfr_clear(result_);
        mpfr_free_cache();  // the thread's cached constants, which the leak checker would report
    }
    MpfrLog(const MpfrLog&) = delete;
    MpfrLog& operator=(const MpfrLog&) = delete;

    double operator()(double x) {
        mpfr_set_d(argument_, x, MPFR_RNDN);
        mpfr_log(result_, argument_, MPFR_RNDN);
        return mpfr_get_d(result_, MPFR_RNDN);
    }

private:
    mpfr_t argument_;
    mpfr_t result_;
};

std::string Hex(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", x);
    return text;
}

TEST(NaturalLog, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x;
        double expected;  // NaN: any NaN
    };
    const Case cases[] = {
        {1.0, 0.0},    {0.0, -inf},  {-0.0, -inf},   {inf, inf},      {-inf, nan},
        {-1.0, nan},   {-0x1p-1074, nan}, {nan, nan}, {-nan, nan},
    };
    for (const Case& c : cases) {
        for (double (*log)(double) : EveryLog()) {
            const double got = log(c.x);
            if (std::isnan(c.expected)) {
                EXPECT_TRUE(std::isnan(got)) << "log " << Hex(c.x) << " = " << Hex(got);
            } else {
                EXPECT_EQ(Bits(got), Bits(c.expected)) << "log " << Hex(c.x) << " = " << Hex(got);
            }
        }
    }
}

// The table's expectations are MPFR's, and NaturalLog meets every one; so does the exact path
// alone, which the fast path spares most of these (near 1 its own error is far smaller).
TEST(NaturalLog, HardCases) {
    MpfrLog reference;
    for (const NaturalLogCase& c : kNaturalLogCases) {
        EXPECT_EQ(Bits(reference(c.x)), c.expected) << "table row " << Hex(c.x);
        const std::vector<double (*)(double)> logs = EveryLog();
        for (std::size_t n = 0; n < logs.size(); ++n)
            EXPECT_EQ(Bits(logs[n](c.x)), c.expected) << "way " << n << ": log " << Hex(c.x) << " = " << Hex(logs[n](c.x));
    }
}

// ---- The spread ---------------------------------------------------------------------------------

std::uint64_t Mix(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15u;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

double Uniform(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

// Argument number i, from one of the families below, the same on every run and thread count.
double Argument(std::uint64_t i) {
    const std::uint64_t a = Mix(2 * i);
    const std::uint64_t b = Mix(2 * i + 1);
    switch (a % 8) {
    default: {
        // Half of them log-uniform over [0.69, DBL_MAX], the smooth value's range; the low 32 bits
        // are drawn afresh, or exp would leave log x right next to a double.
        const double low = std::log(0.69), high = std::log(DBL_MAX);
        double x = std::exp(low + (high - low) * Uniform(b));
        x = std::bit_cast<double>((Bits(x) & ~std::uint64_t{0xFFFFFFFF}) | (a >> 32));
        return std::isfinite(x) ? std::max(x, 0.69) : DBL_MAX;
    }
    case 4: {  // near 1, at every scale down to the neighbours of 1
        const int scale = 1 + static_cast<int>((a >> 8) % 60);
        const double offset = static_cast<double>(static_cast<std::int64_t>(b >> 11) - (std::int64_t{1} << 52));
        return 1.0 + std::ldexp(offset, -53 - scale);
    }
    case 5: {  // a few units in the last place either side of a power of 2
        const int exponent = static_cast<int>((a >> 8) % 2098) - 1074;
        const double units = static_cast<double>(b % 65536);
        const double m = (b >> 63) != 0 ? 1.0 + std::ldexp(units, -52) : 1.0 - std::ldexp(units, -53);
        return std::ldexp(m, exponent);
    }
    case 6: {  // near 2 (the smallest modulus), near ln 2 and 710 (the second logarithm's ends)
        const double bases[] = {2.0, 0x1.62e42fefa39efp-1, 710.0};
        const double base = bases[(a >> 8) % 3];
        const double units = static_cast<double>(b % (std::uint64_t{1} << 24)) * ((b >> 63) != 0 ? 1.0 : -1.0);
        return base * (1.0 + std::ldexp(units, -52));
    }
    case 7: {  // any positive finite double, subnormals included
        const std::uint64_t bits = b >> 1;
        return bits < 0x7FF0000000000000u ? std::bit_cast<double>(bits) : 1.5;
    }
    }
}

// The screen: x86's 64-bit logl is within a few units of its last place (2^-63 relative), far
// inside the slack of 2^-60. When logl minus and plus the slack lie strictly between the
// midpoints around `got`, log x rounds to `got`; otherwise MPFR decides.
constexpr long double kSlack = 0x1p-60L;

bool ScreenConfirms(double x, double got) {
    if (!std::isfinite(got)) return false;
    const long double y = logl(static_cast<long double>(x));
    const long double below = (static_cast<long double>(got) + std::nextafter(got, -INFINITY)) / 2;
    const long double above = (static_cast<long double>(got) + std::nextafter(got, INFINITY)) / 2;
    const long double slack = fabsl(y) * kSlack;
    return below < y - slack && y + slack < above;
}

struct SpreadTally {
    std::uint64_t byMpfr = 0;
    std::uint64_t mismatches = 0;
    std::uint64_t screenTooLoose = 0;
    std::vector<std::string> examples;
};

// Arguments first..last-1; every 128th goes to MPFR whatever the screen says, which also checks
// the screen's premise: logl within the slack. Every 1024th also goes through the exact path alone,
// and every one through the other build where there are two.
SpreadTally CheckSpread(std::uint64_t first, std::uint64_t last) {
    SpreadTally tally;
    MpfrLog reference;
    mpfr_t precise, wide;
    mpfr_init2(precise, 128);
    mpfr_init2(wide, 128);
    for (std::uint64_t i = first; i < last; ++i) {
        const double x = Argument(i);
        const double got = i % 1024 == 0 ? NaturalLogByExactPath(x) : NaturalLog(x);
        if (Bits(OtherBuild(x)) != Bits(got)) {
            ++tally.mismatches;
            if (tally.examples.size() < 5) tally.examples.push_back(Hex(x) + ": the builds differ");
        }
        const bool sampled = i % 128 == 0;
        if (!sampled && ScreenConfirms(x, got)) continue;
        ++tally.byMpfr;
        const double expected = reference(x);
        if (Bits(got) != Bits(expected)) {
            ++tally.mismatches;
            if (tally.examples.size() < 5) tally.examples.push_back(Hex(x) + ": " + Hex(got) + " instead of " + Hex(expected));
        }
        if (sampled && x != 1.0) {
            mpfr_set_d(wide, x, MPFR_RNDN);
            mpfr_log(precise, wide, MPFR_RNDN);
            mpfr_set_ld(wide, logl(static_cast<long double>(x)), MPFR_RNDN);
            mpfr_sub(wide, wide, precise, MPFR_RNDN);
            mpfr_div(wide, wide, precise, MPFR_RNDN);
            if (std::fabs(mpfr_get_d(wide, MPFR_RNDN)) > static_cast<double>(kSlack)) ++tally.screenTooLoose;
        }
    }
    mpfr_clear(precise);
    mpfr_clear(wide);
    mpfr_free_cache();  // this thread's cached constants
    return tally;
}

TEST(NaturalLog, MatchesMpfrOverTheSpread) {
    const std::uint64_t count = NATURAL_LOG_TEST_ARGUMENTS;
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<SpreadTally> tallies(threads);
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] { tallies[w] = CheckSpread(count * w / threads, count * (w + 1) / threads); });
    }
    for (std::thread& t : pool) t.join();

    SpreadTally total;
    for (const SpreadTally& t : tallies) {
        total.byMpfr += t.byMpfr;
        total.mismatches += t.mismatches;
        total.screenTooLoose += t.screenTooLoose;
        total.examples.insert(total.examples.end(), t.examples.begin(), t.examples.end());
    }
    std::printf("%llu arguments on %u threads, %llu of them decided by MPFR\n", static_cast<unsigned long long>(count),
                threads, static_cast<unsigned long long>(total.byMpfr));
    EXPECT_EQ(total.screenTooLoose, 0u) << "logl strayed beyond the screen's slack";
    EXPECT_EQ(total.mismatches, 0u);
    for (const std::string& e : total.examples) ADD_FAILURE() << e;
}

}  // namespace

}  // namespace quorrals

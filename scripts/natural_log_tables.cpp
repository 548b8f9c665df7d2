// Writes engine/natural_log_tables.h, the constants of NaturalLog, from MPFR at 400 bits.
//   g++ -std=c++20 -O2 scripts/natural_log_tables.cpp -lmpfr -lgmp -o /tmp/natural_log_tables
//   /tmp/natural_log_tables > engine/natural_log_tables.h
// It also checks the properties the fast path relies on and stops with a message if one fails.
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quorrals {

namespace {

constexpr int kPrecision = 400;
constexpr int kIntervals = 1024;  // m in [1, 2) is cut into intervals of 2^-10
constexpr int kHalfStart = 424;   // from here on m/2 in [0.707, 1) is reduced, with one more power of 2
constexpr int kFactorOne = 2048;  // r = k / 2048
constexpr int kFactorLevels = 64; // factors 1 - 2^-k, k = 1..64, of the accurate path
constexpr double kReducedBound = 0x1p-10;  // |z| < 2^-10 on every interval
constexpr double kQuickMargin = 0x1p-65;   // the quick path's error margin, absolute
constexpr double kLowUnit = 0x1p-90;       // the grid of the low parts, on which -margin is exact

struct Mp {
    mpfr_t v;
    Mp() { mpfr_init2(v, kPrecision); }
    ~Mp() { mpfr_clear(v); }
};

[[noreturn]] void Fail(const char* what, int index) {
    std::fprintf(stderr, "natural_log_tables: %s (entry %d)\n", what, index);
    std::exit(1);
}

// value rounded to the nearest multiple of 2^-42 (hi) and the rest to the nearest double (lo).
void SplitAt42(const Mp& value, double& hi, double& lo) {
    Mp scaled, rest;
    mpfr_mul_2si(scaled.v, value.v, 42, MPFR_RNDN);
    mpfr_rint(scaled.v, scaled.v, MPFR_RNDN);
    mpfr_div_2si(scaled.v, scaled.v, 42, MPFR_RNDN);
    hi = mpfr_get_d(scaled.v, MPFR_RNDN) + 0.0;  // no -0
    mpfr_sub(rest.v, value.v, scaled.v, MPFR_RNDN);
    lo = mpfr_get_d(rest.v, MPFR_RNDN) + 0.0;
}

// value (0 <= value < 1) rounded to the nearest multiple of 2^-192, as three 64-bit words, least
// significant first.
void Fixed192(const Mp& value, std::uint64_t words[3]) {
    Mp scaled;
    mpfr_mul_2si(scaled.v, value.v, 192, MPFR_RNDN);
    mpfr_rint(scaled.v, scaled.v, MPFR_RNDN);
    mpz_t n;
    mpz_init(n);
    mpfr_get_z(n, scaled.v, MPFR_RNDN);
    for (int w = 0; w < 3; ++w) {
        words[w] = 0;
        for (int b = 63; b >= 0; --b) words[w] = (words[w] << 1) | mpz_tstbit(n, 64 * w + b);
    }
    mpz_clear(n);
}

// lo to the nearest multiple of 2^-90: |lo| < 2^-42 keeps it within 48 bits, and so is lo - margin,
// both exact doubles; the careful path gets lo back as (lo - margin) + margin without rounding.
double BelowMargin(double lo, int index) {
    const double onGrid = std::nearbyint(lo / kLowUnit) * kLowUnit;
    const double below = onGrid - kQuickMargin;
    if (!(std::fabs(onGrid) < 0x1p-42) || below + kQuickMargin != onGrid)
        Fail("low part not exact on its grid", index);
    return below;
}

void PrintFixed(const Mp& value, const char* end) {
    std::uint64_t w[3];
    Fixed192(value, w);
    std::printf("    {{0x%016llxu, 0x%016llxu, 0x%016llxu}}%s\n", static_cast<unsigned long long>(w[0]),
                static_cast<unsigned long long>(w[1]), static_cast<unsigned long long>(w[2]), end);
}

// The largest |m r - 1| over interval i, for r = k / 2048.
double MaxReduced(int i, int k) {
    double r = static_cast<double>(k) / kFactorOne;
    double a = 1.0 + static_cast<double>(i) / kIntervals;
    double b = 1.0 + static_cast<double>(i + 1) / kIntervals - 0x1p-52;
    return std::fmax(std::fabs(a * r - 1.0), std::fabs(b * r - 1.0));  // to 2^-53, far inside the checks
}

int BestFactor(int i) {
    if (i == 0) return kFactorOne;
    if (i == kIntervals - 1) return kFactorOne / 2;
    int best = kFactorOne / 2;
    for (int k = kFactorOne / 2; k <= kFactorOne; ++k)
        if (MaxReduced(i, k) < MaxReduced(i, best)) best = k;
    return best;
}

void PrintFastTable() {
    std::printf("constexpr int kHalfStart = %d;\n\n", kHalfStart);
    std::printf("constexpr double kQuickMargin = %a;\n\n", kQuickMargin);
    std::printf("// {-log r' rounded to a multiple of 2^-42, the rest to a multiple of 2^-90 less kQuickMargin,\n");
    std::printf("// 2k}: r = k / 2048 and r' = r below kHalfStart, 2r from there.\n");
    std::printf("constexpr NaturalLogEntry kNaturalLogTable[%d] = {\n", kIntervals);
    for (int i = 0; i < kIntervals; ++i) {
        int k = BestFactor(i);
        double z = MaxReduced(i, k);
        if (!(z < kReducedBound)) Fail("|z| reaches 2^-10", i);
        Mp l;
        mpfr_set_si(l.v, i < kHalfStart ? k : 2 * k, MPFR_RNDN);
        mpfr_div_si(l.v, l.v, kFactorOne, MPFR_RNDN);
        mpfr_log(l.v, l.v, MPFR_RNDN);
        mpfr_neg(l.v, l.v, MPFR_RNDN);
        double hi, lo;
        SplitAt42(l, hi, lo);
        if ((i == 0 || i == kIntervals - 1) != (hi == 0.0)) Fail("only the intervals next to 1 have log 0", i);
        // The fast path adds z to hi, then -z^2/2, with the cheap exact sum: |hi| must not be smaller.
        if (hi != 0.0 && !(std::fabs(hi) >= z && std::fabs(hi) - z >= z * z)) Fail("|log r| too small", i);
        std::printf("    {%a, %a, %d},\n", hi, BelowMargin(lo, i), 2 * k);
    }
    std::printf("};\n\n");
}

// The quick path's polynomial: (log1p(z) - z) / z^2 = -1/2 + z/3 - z^2/4 + z^3/5 - z^4/6 + ...,
// its z^4 term economized over |z| <= h = 2^-10: z^4 = h^4 (T4(z/h) + 8 (z/h)^2 - 1) / 8 and T4
// dropped, which moves -h^4/48 (1 - 8 z^2/h^2) into the constant and the z^2 term and errs by at
// most h^4/48 z^2.
void PrintQuickPolynomial() {
    Mp c, t;
    double c0, c2;
    mpfr_set_d(c.v, kReducedBound, MPFR_RNDN);
    mpfr_pow_ui(c.v, c.v, 4, MPFR_RNDN);
    mpfr_div_ui(c.v, c.v, 48, MPFR_RNDN);
    mpfr_set_d(t.v, -0.5, MPFR_RNDN);
    mpfr_add(t.v, t.v, c.v, MPFR_RNDN);
    c0 = mpfr_get_d(t.v, MPFR_RNDN);
    mpfr_set_d(c.v, kReducedBound, MPFR_RNDN);
    mpfr_sqr(c.v, c.v, MPFR_RNDN);
    mpfr_div_ui(c.v, c.v, 6, MPFR_RNDN);
    mpfr_set_d(t.v, -0.25, MPFR_RNDN);
    mpfr_sub(t.v, t.v, c.v, MPFR_RNDN);
    c2 = mpfr_get_d(t.v, MPFR_RNDN);
    std::printf("// The quick path's (log1p(z) - z) / z^2 for |z| <= h = 2^-10: -1/2 + h^4/48, 1/3, -1/4 - h^2/6, 1/5.\n");
    std::printf("constexpr double kQuickC0 = %a;\n", c0);
    std::printf("constexpr double kQuickC1 = %a;\n", 1.0 / 3.0);
    std::printf("constexpr double kQuickC2 = %a;\n", c2);
    std::printf("constexpr double kQuickC3 = %a;\n\n", 1.0 / 5.0);
}

void PrintConstants() {
    Mp ln2;
    mpfr_const_log2(ln2.v, MPFR_RNDN);
    double hi, lo;
    SplitAt42(ln2, hi, lo);
    std::printf("constexpr double kLn2Hi = %a;  // ln 2 to a multiple of 2^-42\n", hi);
    std::printf("constexpr double kLn2Lo = %a;\n\n", lo);
    std::printf("// ln 2 to 2^-192.\n");
    std::printf("constexpr Fixed192 kLn2Fixed =\n");
    PrintFixed(ln2, ";");
    std::printf("\n// -log(1 - 2^-k) to 2^-192, k = 1..%d.\n", kFactorLevels);
    std::printf("constexpr Fixed192 kLogFactor[%d] = {\n", kFactorLevels);
    for (int k = 1; k <= kFactorLevels; ++k) {
        Mp f;
        mpfr_set_ui(f.v, 1, MPFR_RNDN);
        mpfr_div_2si(f.v, f.v, k, MPFR_RNDN);
        mpfr_ui_sub(f.v, 1, f.v, MPFR_RNDN);
        mpfr_log(f.v, f.v, MPFR_RNDN);
        mpfr_neg(f.v, f.v, MPFR_RNDN);
        PrintFixed(f, ",");
    }
    std::printf("};\n");
}

}  // namespace

}  // namespace quorrals

int main() {
    using namespace quorrals;
    std::printf("// Constants of NaturalLog, written by scripts/natural_log_tables.cpp: do not edit.\n");
    std::printf("// Each source that includes them holds its own copy, so that no build of the logarithm for\n");
    std::printf("// one instruction set shares a symbol with another.\n");
    std::printf("#pragma once\n\n#include <cstdint>\n\n");
    std::printf("struct NaturalLogEntry {\n    double logHi;\n    double logLoBelow;\n"
                "    std::uint64_t factor;  // 2k: M 2k = 2^64 (1 + z), which the 64-bit product wraps to z 2^64\n};\n\n");
    std::printf("// A number of [0, 1) as a multiple of 2^-192, three words, least significant first.\n");
    std::printf("struct Fixed192 {\n    std::uint64_t w[3];\n};\n\n");
    PrintFastTable();
    PrintQuickPolynomial();
    PrintConstants();
    return 0;
}

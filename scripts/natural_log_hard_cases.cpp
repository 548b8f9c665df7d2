// Searches structured arguments for those whose logarithm lies closest to a rounding midpoint
// (halfway between two doubles) and writes the hardest of each family, with a few ordinary and
// extreme arguments, as tests/unit/natural_log_cases.h: argument, MPFR's correctly rounded
// logarithm, and the distance from the nearest midpoint in units in the last place.
//   g++ -std=c++20 -O2 -pthread scripts/natural_log_hard_cases.cpp -lmpfr -lgmp -o /tmp/hard_cases
//   /tmp/hard_cases [THREADS] > tests/unit/natural_log_cases.h
// Families: 1 + a 2^-52 and 1 - a 2^-53 (log x ~ (x-1) - (x-1)^2/2 lands next to midpoints there),
// 2^e (1 + a 2^-52) and 2^e (2 - a 2^-51) over every exponent, and the integers.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quorrals {

namespace {

struct Case {
    double x;
    double distance;  // from the nearest midpoint, in units in the last place of the result
};

// Distance of log x from the nearest midpoint, in ulps of the rounded result.
double MidpointDistance(double x, mpfr_t y, mpfr_t t) {
    mpfr_set_d(t, x, MPFR_RNDN);
    mpfr_log(y, t, MPFR_RNDN);
    if (mpfr_zero_p(y)) return 0.5;
    mpfr_abs(y, y, MPFR_RNDN);
    double rounded = mpfr_get_d(y, MPFR_RNDN);
    int exponent;
    std::frexp(rounded, &exponent);  // rounded in [2^(exponent-1), 2^exponent)
    mpfr_mul_2si(t, y, 53 - exponent, MPFR_RNDN);
    mpfr_frac(t, t, MPFR_RNDN);
    mpfr_sub_d(t, t, 0.5, MPFR_RNDN);
    return std::fabs(mpfr_get_d(t, MPFR_RNDN));
}

// The `keep` hardest of count arguments argument(0..count-1), over threads.
std::vector<Case> Hardest(std::uint64_t count, const std::function<double(std::uint64_t)>& argument, unsigned threads,
                          std::size_t keep) {
    std::vector<Case> all;
    std::mutex lock;
    std::vector<std::thread> pool;
    for (unsigned w = 0; w < threads; ++w) {
        pool.emplace_back([&, w] {
            mpfr_t y, t;
            mpfr_inits2(256, y, t, static_cast<mpfr_ptr>(nullptr));
            std::vector<Case> best;
            for (std::uint64_t i = w; i < count; i += threads) {
                double x = argument(i);
                if (!(x > 0.0) || x == 1.0 || std::isinf(x)) continue;
                best.push_back({x, MidpointDistance(x, y, t)});
                if (best.size() >= 4 * keep) {
                    std::sort(best.begin(), best.end(), [](const Case& a, const Case& b) { return a.distance < b.distance; });
                    best.resize(keep);
                }
            }
            mpfr_clears(y, t, static_cast<mpfr_ptr>(nullptr));
            std::lock_guard<std::mutex> guard(lock);
            all.insert(all.end(), best.begin(), best.end());
        });
    }
    for (std::thread& t : pool) t.join();
    std::sort(all.begin(), all.end(), [](const Case& a, const Case& b) { return a.distance < b.distance; });
    if (all.size() > keep) all.resize(keep);
    return all;
}

void Print(const char* family, const std::vector<Case>& cases) {
    std::printf("    // %s\n", family);
    mpfr_t y, t;
    mpfr_inits2(256, y, t, static_cast<mpfr_ptr>(nullptr));
    for (const Case& c : cases) {
        mpfr_set_d(t, c.x, MPFR_RNDN);
        mpfr_log(y, t, MPFR_RNDN);
        double expected = mpfr_get_d(y, MPFR_RNDN);
        std::uint64_t bits;
        std::memcpy(&bits, &expected, sizeof bits);
        std::printf("    {%a, 0x%016llxu},  // 2^%.1f\n", c.x, static_cast<unsigned long long>(bits), std::log2(c.distance));
    }
    mpfr_clears(y, t, static_cast<mpfr_ptr>(nullptr));
}

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
    unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::thread::hardware_concurrency();
    const std::size_t keep = 10;
    std::printf("// Arguments of NaturalLog with MPFR's correctly rounded logarithm, written by\n");
    std::printf("// scripts/natural_log_hard_cases.cpp; the comment is the distance from a rounding midpoint.\n");
    std::printf("#pragma once\n\n#include <cstdint>\n\n");
    std::printf("struct NaturalLogCase {\n    double x;\n    std::uint64_t expected;  // bits of the double\n};\n\n");
    std::printf("inline constexpr NaturalLogCase kNaturalLogCases[] = {\n");
    // Ends of the smooth value's range (2, ln 2 and 710 ~ ln of the largest double), the extremes of the
    // doubles, and the two published worst cases of log for the directed roundings, whose
    // logarithms lie within 2^-61 and 2^-65 ulp of a double.
    const double fixed[] = {0x1p1, 0x1.63p9, 0x1.62e42fefa39f0p-1, 0x1.fffffffffffffp1023, 0x1p-1074, 0x1p-1022,
                            0x0.fffffffffffffp-1022, 0x1.5bf0a8b145769p1, 0x1.ea71d85cee020p-509, 0x1.62a88613629b6p678};
    // Arguments in [1, 1 + 2^-8) that a random search found within 2^-16..2^-24 ulp of a midpoint:
    // there log x ~ x - 1 is least helped by cancellation.
    const double nearOne[] = {0x1.00f10df6752a1p+0, 0x1.00672c33d8ff3p+0, 0x1.00f885b757f11p+0, 0x1.00e0a86a67884p+0,
                              0x1.009c62a5012bfp+0, 0x1.009360fe8aca6p+0, 0x1.00ec88b04fd66p+0, 0x1.00e5de2d2aa92p+0,
                              0x1.00fe4199c34a7p+0, 0x1.00f004adbd807p+0, 0x1.00750d6344dacp+0, 0x1.00f6f28924fa8p+0};
    std::vector<Case> ordinary, searched;
    {
        mpfr_t y, t;
        mpfr_inits2(256, y, t, static_cast<mpfr_ptr>(nullptr));
        for (double x : fixed) ordinary.push_back({x, MidpointDistance(x, y, t)});
        for (double x : nearOne) searched.push_back({x, MidpointDistance(x, y, t)});
        mpfr_clears(y, t, static_cast<mpfr_ptr>(nullptr));
    }
    Print("ends of the range, extremes, published worst cases", ordinary);
    Print("found near 1 + 2^-9", searched);
    const std::uint64_t n = std::uint64_t{1} << 22;
    Print("1 + a 2^-52", Hardest(n, [](std::uint64_t a) { return 1.0 + std::ldexp(static_cast<double>(a + 1), -52); },
                                 threads, keep));
    Print("1 - a 2^-53", Hardest(n, [](std::uint64_t a) { return 1.0 - std::ldexp(static_cast<double>(a + 1), -53); },
                                 threads, keep));
    // Exponents -1074 .. 1023 but those of the first two families (x in [1/2, 2]).
    const std::uint64_t exponents = 2096;
    auto exponentOf = [](std::uint64_t i) { int e = static_cast<int>(i >> 11) - 1074; return e < -1 ? e : e + 2; };
    Print("2^e (1 + a 2^-52)", Hardest(exponents << 11, [&](std::uint64_t i) {
              return std::ldexp(1.0 + std::ldexp(static_cast<double>(i & 2047), -52), exponentOf(i));
          }, threads, keep));
    Print("2^e (2 - a 2^-51)", Hardest(exponents << 11, [&](std::uint64_t i) {
              return std::ldexp(2.0 - std::ldexp(static_cast<double>((i & 2047) + 1), -51), exponentOf(i) - 1);
          }, threads, keep));
    Print("integers", Hardest(n, [](std::uint64_t i) { return static_cast<double>(i + 2); }, threads, keep));
    std::printf("};\n");
    return 0;
}

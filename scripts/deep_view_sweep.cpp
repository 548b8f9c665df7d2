// The long run of the deep mode's check on views that nobody picked: every pixel of each seed's
// view against brute force in MPFR, seed after seed. Prints one line a view and, for each view
// with a pixel that differs although brute force holds still there, the command line that makes
// its picture. Exit code 1 when any view failed.
//   deep-view-sweep FIRST LAST [DEEPEST_EXPONENT [LARGEST_DETAIL]]    (defaults 1000 and 12000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "deep_random_views.h"


int main(int argc, char** argv) {
    using namespace quorrals;
    if (argc < 3) {
        std::fprintf(stderr, "usage: deep-view-sweep FIRST LAST [DEEPEST_EXPONENT [LARGEST_DETAIL]]\n");
        return 2;
    }
    const std::uint64_t first = std::strtoull(argv[1], nullptr, 10);
    const std::uint64_t last = std::strtoull(argv[2], nullptr, 10);
    RandomViewLimits limits{1000, 12000};
    if (argc > 3) limits.deepestExponent = std::atoi(argv[3]);
    if (argc > 4) limits.largestDetail = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));
    std::uint64_t failedViews = 0;
    std::uint64_t pixels = 0;
    std::uint64_t tolerated = 0;
    std::uint64_t ties = 0;
    for (std::uint64_t seed = first; seed <= last; ++seed) {
        const auto start = std::chrono::steady_clock::now();
        const BruteView view = RandomDeepView(seed, limits);
        const DeepViewCheck check = CheckDeepView(view);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        pixels += check.pixels;
        tolerated += check.tolerated;
        ties += check.ties;
        const bool failed = !check.problem.empty() || check.failed != 0 || !check.kernelsAgree;
        failedViews += failed;
        std::printf("seed %llu: %s, radius %s, detail %u, %zu of %zu escaped, %zu tolerated, %zu ties, %zu failed, %.1f s%s\n",
                    static_cast<unsigned long long>(seed), view.julia ? "julia" : "mandelbrot", view.radius.c_str(),
                    view.detail, check.escaped, check.pixels, check.tolerated, check.ties, check.failed, took.count(),
                    check.kernelsAgree ? "" : ", kernels differ");
        if (failed) {
            std::printf("  FAILED %s%s\n  %s\n", check.problem.c_str(), check.failures.c_str(),
                        DeepViewCommand(view).c_str());
        }
        std::fflush(stdout);
    }
    std::printf("seeds %llu to %llu: %llu views failed; %llu pixels, %llu tolerated, %llu ties\n",
                static_cast<unsigned long long>(first), static_cast<unsigned long long>(last),
                static_cast<unsigned long long>(failedViews), static_cast<unsigned long long>(pixels),
                static_cast<unsigned long long>(tolerated), static_cast<unsigned long long>(ties));
    return failedViews == 0 ? 0 : 1;
}

// quorrals-log-bench: NaturalLog against the runtime's std::log, calls per second over the smooth
// escape value's arguments, independent calls and chained ones, measured side by side in one run.
// Pin it to one core with taskset.
#include <benchmark/benchmark.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/natural_log.h"

namespace quorrals {

namespace {

double RuntimeLog(double x) { return std::log(x); }

// 4096 arguments: log-uniform over the whole range of moduli [0.69, DBL_MAX] (low bits drawn
// afresh, so that exp leaves no pattern), or the typical moduli just past the bailout, (2, 6],
// with their logarithms, as the smooth value takes them.
std::vector<double> Arguments(bool wholeRange) {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> arguments;
    while (arguments.size() < 4096) {
        if (wholeRange) {
            double x = std::exp(std::log(0.69) + (std::log(DBL_MAX) - std::log(0.69)) * uniform(random));
            x = std::bit_cast<double>((std::bit_cast<std::uint64_t>(x) & ~std::uint64_t{0xFFFFFFFF}) | (random() >> 32));
            if (std::isfinite(x)) arguments.push_back(x);
        } else {
            double m = 2.0 + 4.0 * uniform(random);
            arguments.push_back(m);
            arguments.push_back(std::log(m));
        }
    }
    return arguments;
}

// Called through a pointer, the same way for both.
void LogThroughput(benchmark::State& state, double (*log)(double), bool wholeRange) {
    const std::vector<double> arguments = Arguments(wholeRange);
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : arguments) sum += log(x);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * arguments.size()));
}

// Each call waits for the one before, as the smooth value's second logarithm waits for its first:
// the previous result, scaled far below the argument's last place, is added to the next argument.
void LogLatency(benchmark::State& state, double (*log)(double), bool wholeRange) {
    const std::vector<double> arguments = Arguments(wholeRange);
    double previous = 0.0;
    for (auto _ : state) {
        for (double x : arguments) previous = log(x + previous * 0x1p-200);
        benchmark::DoNotOptimize(previous);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * arguments.size()));
}

BENCHMARK_CAPTURE(LogThroughput, std_log/whole_range, RuntimeLog, true);
BENCHMARK_CAPTURE(LogThroughput, NaturalLog/whole_range, NaturalLog, true);
BENCHMARK_CAPTURE(LogThroughput, std_log/past_bailout, RuntimeLog, false);
BENCHMARK_CAPTURE(LogThroughput, NaturalLog/past_bailout, NaturalLog, false);
BENCHMARK_CAPTURE(LogLatency, std_log/past_bailout, RuntimeLog, false);
BENCHMARK_CAPTURE(LogLatency, NaturalLog/past_bailout, NaturalLog, false);
BENCHMARK_CAPTURE(LogThroughput, exact_path_alone/whole_range, NaturalLogByExactPath, true);

}  // namespace

}  // namespace quorrals

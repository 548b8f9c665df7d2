// Colouring throughput per colour kernel (ColourRun/view/kernel: the escape results of the whole
// view computed once, then coloured in runs as ComputeImageRows hands them over) and ComputeImage
// end to end per escape kernel with its colouring (Picture/view/kernel), in pixels per second.
#include "bench/colour_bench.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_views.h"
#include "engine/escape.h"
#include "engine/image/image.h"
#include "engine/kernels/instruction_sets.h"
#include "engine/mapping.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

constexpr const char* kPixelsCounter = "pixels";
// Pixels handed to colourRun at a time; every run but a view's last has this length.
constexpr std::uint32_t kRun = 1024;

// The active escape kernel fills this, not the set being measured, so each colour kernel is given
// the same kind of input. Rows lie end to end: pixel i of row j is at j * width + i.
std::vector<EscapeResult> ResultsOfView(const ExplorerSettings& settings) {
    const EscapeParams params = PictureEscapeParams(EscapeParamsOf(settings));
    const ImageMapping mapping(settings.bounds, settings.width, settings.height);
    std::vector<EscapeResult> results(std::size_t{settings.width} * settings.height);
    for (std::uint32_t j = 0; j < settings.height; ++j)
        ActiveInstructionSet().run(params, mapping, mapping.Y(j), 0, settings.width,
                                   results.data() + std::size_t{j} * settings.width);
    return results;
}

// The escape results are made before the timed loop, which leaves the colouring alone in the
// measurement.
void ColourOverView(benchmark::State& state, const InstructionSet* set, const BenchView* view) {
    const ExplorerSettings& settings = view->settings;
    const std::vector<EscapeResult> results = ResultsOfView(settings);
    std::vector<std::uint32_t> words(results.size());
    for (auto _ : state) {
        for (std::size_t first = 0; first < results.size(); first += kRun) {
            // The last run takes what is left: 600x400 gives 240000 pixels, so 234 runs of 1024
            // and a last one of 384.
            std::uint32_t count = static_cast<std::uint32_t>(results.size() - first < kRun ? results.size() - first : kRun);
            set->colourRun(WordOrderOf(settings.engine), settings.detail, results.data() + first, count, words.data() + first);
        }
        // Together these make the compiler treat the coloured words as read, so the writes can't
        // be dropped as dead.
        benchmark::DoNotOptimize(words.data());
        benchmark::ClobberMemory();
    }
    // All iterations' pixels are summed here; kIsRate has the library divide them by the measured
    // time.
    state.counters[kPixelsCounter] =
        benchmark::Counter(static_cast<double>(results.size() * state.iterations()), benchmark::Counter::kIsRate);
}

void PictureOfView(benchmark::State& state, const InstructionSet* set, const BenchView* view) {
    const ExplorerSettings& settings = view->settings;
    std::vector<std::uint32_t> words(std::size_t{settings.width} * settings.height);
    // ComputeImage takes no kernel argument, so the set is chosen beforehand, outside the timing.
    // The former choice must be put back: later benchmarks that ask for ActiveInstructionSet would
    // otherwise run on the set measured last.
    const InstructionSet& before = ActiveInstructionSet();
    ChooseInstructionSet(set->name);
    for (auto _ : state) {
        ComputeImage(PictureOfSettings(settings), words.data());
        benchmark::ClobberMemory();
    }
    ChooseInstructionSet(before.name);
    state.counters[kPixelsCounter] =
        benchmark::Counter(static_cast<double>(words.size() * state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Registration only stores the pointers to set and view, and the benchmarks run later, so both
// loops go by reference: the address of a loop copy would dangle by then.
void RegisterColourBenchmarks() {
    for (const BenchView& view : BenchViews()) {
        for (const InstructionSet& set : BuiltInstructionSets()) {
            // Running a set the processor lacks would stop the program on an illegal instruction.
            if (!set.supported()) continue;
            std::string name = std::string("ColourRun/") + view.name + "/" + set.name;
            benchmark::RegisterBenchmark(name.c_str(), ColourOverView, &set, &view)->Unit(benchmark::kMillisecond);
        }
    }
    for (const BenchView& view : BenchViews()) {
        for (const InstructionSet& set : BuiltInstructionSets()) {
            if (!set.supported()) continue;
            std::string name = std::string("Picture/") + view.name + "/" + set.name;
            benchmark::RegisterBenchmark(name.c_str(), PictureOfView, &set, &view)->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace quorrals

// quorrals-bench: every escape kernel this processor runs on the fixed views, beside a loop of the
// kind speed comparisons usually run (not exact, for comparison only), and the renderer's pictures
// over 1, 2, 4 and all threads, side by side in one run. Each benchmark reports the useful
// iterations per second (the sum of the pixels' counts, whether or not every step was computed);
// closing tables give each kernel's ratio to the scalar loop and to the comparison loop, and each
// thread count's ratio to one thread.
#include <benchmark/benchmark.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_views.h"
#include "bench/colour_bench.h"
#if defined(QUORRALS_PEER_LOOP)
#include "bench/peer_loop.h"
#endif
#include "bench/summary_reporter.h"
#include "engine/escape.h"
#include "engine/image/image.h"
#include "engine/cpu_features.h"
#include "engine/kernels/instruction_sets.h"
#include "engine/mapping.h"
#include "engine/parallel/row_pool.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

// The escape kernel alone over every row of the view; the results stay in one row buffer.
void KernelOverView(benchmark::State& state, const InstructionSet* set, const BenchView* view) {
    const ExplorerSettings& settings = view->settings;
    const EscapeParams params = PictureEscapeParams(EscapeParamsOf(settings));
    const ImageMapping mapping(settings.bounds, settings.width, settings.height);
    std::vector<EscapeResult> row(settings.width);
    std::uint64_t iterations = 0;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t j = 0; j < settings.height; ++j) {
            set->run(params, mapping, mapping.Y(j), 0, settings.width, row.data());
            for (const EscapeResult& r : row) sum += r.count;
        }
        benchmark::DoNotOptimize(sum);
        iterations += sum;
    }
    state.counters[kIterationsCounter] = benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kIsRate);
}

#if defined(QUORRALS_PEER_LOOP)
// The comparison loop over every row of the view, measured the same way.
void PeerOverView(benchmark::State& state, const BenchView* view) {
    const ExplorerSettings& settings = view->settings;
    const ImageMapping mapping(settings.bounds, settings.width, settings.height);
    std::vector<std::uint32_t> row(settings.width);
    std::uint64_t iterations = 0;
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t j = 0; j < settings.height; ++j) {
            PeerLoopRow(settings, mapping.Y(j), row.data());
            for (std::uint32_t count : row) sum += count;
        }
        benchmark::DoNotOptimize(sum);
        iterations += sum;
    }
    state.counters[kIterationsCounter] = benchmark::Counter(static_cast<double>(iterations), benchmark::Counter::kIsRate);
}
#endif

std::uint64_t IterationsOfPicture(const ExplorerSettings& settings) {
    const EscapeParams params = PictureEscapeParams(EscapeParamsOf(settings));
    const ImageMapping mapping(settings.bounds, settings.width, settings.height);
    std::vector<EscapeResult> row(settings.width);
    std::uint64_t sum = 0;
    for (std::uint32_t j = 0; j < settings.height; ++j) {
        ActiveInstructionSet().run(params, mapping, mapping.Y(j), 0, settings.width, row.data());
        for (const EscapeResult& r : row) sum += r.count;
    }
    return sum;
}

// The renderer's way to a picture: rows shared out by its pool, each coloured as it is done.
void RendererPicture(benchmark::State& state, unsigned threads, const BenchView* view) {
    const ExplorerSettings& settings = view->settings;
    std::vector<std::uint32_t> words(std::size_t{settings.width} * settings.height);
    const std::uint64_t perPicture = IterationsOfPicture(settings);
    const ImageJob job(PictureOfSettings(settings));
    RowPool pool(threads);
    for (auto _ : state) {
        pool.Run(
            settings.height, [&](std::uint32_t row) { ComputeImageRows(job, words.data(), row, row + 1); },
            [](std::uint32_t) {}, std::chrono::milliseconds(100));
        benchmark::ClobberMemory();
    }
    state.counters[kIterationsCounter] =
        benchmark::Counter(static_cast<double>(perPicture * state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = pool.ThreadCount();
}

void RegisterKernelBenchmarks() {
    for (const BenchView& view : BenchViews()) {
        for (const InstructionSet& set : BuiltInstructionSets()) {
            if (!set.supported()) {
                std::fprintf(stderr, "kernel %s: not run, this processor lacks what it needs\n", set.name);
                continue;
            }
            std::string name = std::string("Kernel/") + view.name + "/" + set.name;
            benchmark::RegisterBenchmark(name.c_str(), KernelOverView, &set, &view)->Unit(benchmark::kMillisecond);
        }
#if defined(QUORRALS_PEER_LOOP)
        if (CpuSupportsAvx2()) {
            std::string name = std::string("Kernel/") + view.name + "/" + kPeerVariant;
            benchmark::RegisterBenchmark(name.c_str(), PeerOverView, &view)->Unit(benchmark::kMillisecond);
        }
#endif
    }
}

// The processors this process may run on: all of them, or those taskset left it.
unsigned UsableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

void RegisterRendererBenchmarks() {
    unsigned all = UsableProcessors();
    std::vector<unsigned> counts = {1, 2, 4};
    if (all > 4) counts.push_back(all);
    for (unsigned threads : counts) {
        std::string name = std::string("Renderer/") + ThreadsView().name + "/threads:" + std::to_string(threads);
        benchmark::RegisterBenchmark(name.c_str(), RendererPicture, threads, &ThreadsView())
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("escape kernel behind ComputeImage: %s\n", ActiveKernelName());
    RegisterKernelBenchmarks();
    RegisterColourBenchmarks();
    RegisterRendererBenchmarks();
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

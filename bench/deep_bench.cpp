// quorrals-deep-bench: the deep mode's figures, side by side in one run on the calling thread
// (pin it with taskset): the per-pixel difference loop's iterations per second against the
// double AVX2 kernel's, the share of iterations skipped on deep views, and the time of the
// reference orbit as a share of the picture. The loop and the kernel it is set against are
// measured in turns, five times each, and the fastest of each kept: the machine is shared.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/deep/deep_row_kernel.h"
#include "engine/deep/deep_pixel.h"
#include "engine/deep/deep_plan.h"
#include "engine/escape.h"
#include "engine/kernels/kernel_dispatch.h"
#include "engine/mapping.h"
#include "engine/explorer_picture.h"

namespace quorrals {

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A view of the plane about a centre given as decimal text, `radiusText` half its height.
DeepView DeepViewAt(const std::string& re, const std::string& im, const char* radiusText, std::uint32_t width,
                    std::uint32_t height) {
    FloatExp radius{};
    FloatExpFromDecimal(radiusText, radius);
    DeepView view{};
    DeepViewOfCentre(re, im, radius, width, height, false, view);
    return view;
}

// About the Misiurewicz point i, where every depth shows structure.
DeepView NearI(int depth, std::uint32_t width, std::uint32_t height) {
    const std::string radius = "1e-" + std::to_string(depth);
    const std::string re = "3e-" + std::to_string(depth + 1);
    const std::string im = "0." + std::string(static_cast<std::size_t>(depth), '9') + "8";
    return DeepViewAt(re, im, radius.c_str(), width, height);
}

// Beside a minibrot of period 998 in the seahorse valley: counts in the thousands, many rebases.
DeepView Seahorse(std::uint32_t width, std::uint32_t height) {
    return DeepViewAt("-0.74364388703715887077806454349364257504760996232125506021",
                      "0.13182590420531229282109735487476726526298859967904297493", "1e-12", width, height);
}

// The tip of the antenna of that minibrot, a Misiurewicz point found by Newton's method on
// z_2994 = z_1996 from the minibrot's nucleus: about it each period of 998 steps zooms in
// only fourfold, so every depth takes tens of thousands of iterations.
DeepView AntennaTip(const char* radiusText, std::uint32_t width, std::uint32_t height) {
    return DeepViewAt("-0.74364388703715967332368546296014688814887416748203257594725120199050510863271494774643490318022771987411852960021698011736648138",
                      "0.131825904205313253839740970964723800177382090432773156953963823690434906725479319774779629607555024272903303317994823946513610127",
                      radiusText, width, height);
}

// Beside a minibrot of period 3081 and size about 1e-100 (the usual estimate 1 / |b l^2|), on the
// antenna of the period-39 minibrot next to the one of period 998: its nucleus by Newton's method on
// z_3081(c) = 0 in 500 bits from a point 1e-61 off that antenna's tip, the period the step at which
// |z_n| reaches a new minimum nearest that size (scripts/deep_minibrot_search.cpp). At 5e-100 wide
// the pixels about it take some 23000 to 99000 iterations and a tenth, those in it, reach detail:
// the kind of view deep zooms are made of.
DeepView Minibrot3081(const char* radiusText, std::uint32_t width, std::uint32_t height) {
    return DeepViewAt("-0.74364604197215952851269368995378874178074081314115728094492915520856477935479075469363877141839916757171889768296600294171668035016",
                      "0.13182427511442880638861703384751140834374531617550410466142695043952967556345684356408924021913116060168053174571347868001248210647",
                      radiusText, width, height);
}

ExplorerSettings SettingsOf(std::uint32_t width, std::uint32_t height, std::uint32_t detail) {
    ExplorerSettings settings;
    settings.engine = RenderEngine::Gdi;
    settings.width = static_cast<std::uint16_t>(width);
    settings.height = static_cast<std::uint16_t>(height);
    settings.detail = detail;
    return settings;
}

struct DeepRun {
    double orbitSeconds;
    double pixelSeconds;
    std::uint64_t counts;  // the sum of the pixels' counts: the useful iterations
    DeepPixelCounts work;
    std::uint32_t atDetail;  // pixels that reach detail
    std::uint32_t least;     // the least and the most count of the others
    std::uint32_t most;
};

DeepRun RunDeepOnce(const DeepView& view, const ExplorerSettings& settings, bool skipping, DeepRowFunction row) {
    DeepRun run{};
    run.least = settings.detail;
    const auto start = Clock::now();
    DeepPlan plan;
    PrepareDeepPlan(view, EscapeParamsOf(settings), WordOrderOf(settings.engine), plan);
    plan.skipping = skipping;
    const DeepLaneOrbits lanes = DeepLaneOrbitsOf(plan);
    const auto orbitEnd = Clock::now();
    std::vector<EscapeResult> results(view.width);
    for (std::uint32_t j = 0; j < view.height; ++j) {
        row(plan, lanes, j, 0, view.width, results.data(), run.work);
        for (const EscapeResult& r : results) {
            run.counts += r.count;
            if (r.count >= settings.detail) {
                ++run.atDetail;
            } else {
                if (r.count < run.least) run.least = r.count;
                if (r.count > run.most) run.most = r.count;
            }
        }
    }
    run.orbitSeconds = Seconds(orbitEnd - start);
    run.pixelSeconds = Seconds(Clock::now() - orbitEnd);
    return run;
}

// The double kernel over a shallow view of the same kind of structure: the fastest of some pictures.
double DoubleKernelRate(const char* kernelName, std::uint32_t width, std::uint32_t height, std::uint32_t detail,
                        int pictures) {
    const EscapeKernel* kernel = FindEscapeKernel(kernelName);
    if (kernel == nullptr) return 0.0;
    ExplorerSettings settings = SettingsOf(width, height, detail);
    settings.bounds = {-0.7437, -0.7435, 0.13175, 0.13190};
    const EscapeParams params = PictureEscapeParams(EscapeParamsOf(settings));
    const ImageMapping mapping(settings.bounds, width, height);
    std::vector<EscapeResult> row(width);
    double best = 0.0;
    for (int n = 0; n < pictures; ++n) {
        std::uint64_t sum = 0;
        const auto start = Clock::now();
        for (std::uint32_t j = 0; j < height; ++j) {
            kernel->run(params, mapping, mapping.Y(j), 0, width, row.data());
            for (const EscapeResult& r : row) sum += r.count;
        }
        const double rate = static_cast<double>(sum) / Seconds(Clock::now() - start);
        if (rate > best) best = rate;
    }
    return best;
}

void KeepFaster(DeepRun& best, const DeepRun& run) {
    if (best.pixelSeconds == 0.0 || run.orbitSeconds + run.pixelSeconds < best.orbitSeconds + best.pixelSeconds) {
        best = run;
    }
}

// The fastest of some runs: the machine is shared. Short pictures take more of them.
DeepRun RunDeep(const DeepView& view, const ExplorerSettings& settings, bool skipping, DeepRowFunction row) {
    DeepRun best = RunDeepOnce(view, settings, skipping, row);
    const int runs = best.orbitSeconds + best.pixelSeconds < 0.1 ? 9 : 3;
    for (int n = 1; n < runs; ++n) KeepFaster(best, RunDeepOnce(view, settings, skipping, row));
    return best;
}

// The mix of counts: a picture where every pixel reaches detail is one colour.
void ReportCounts(const DeepRun& run) {
    std::printf("%-34s %u pixels reach detail; the others take %u to %u iterations\n", "", run.atDetail,
                run.least, run.most);
}

void Report(const char* name, const DeepRun& run) {
    const double total = run.orbitSeconds + run.pixelSeconds;
    const double all = static_cast<double>(run.work.stepped + run.work.skipped);
    std::printf("%-34s %9.3f s  %7.1f M useful it/s  %7.1f M stepped it/s  skipped %5.1f%%  orbit %5.1f%% of the picture\n",
                name, total, static_cast<double>(run.counts) / total / 1e6,
                static_cast<double>(run.work.stepped) / run.pixelSeconds / 1e6,
                all > 0 ? 100.0 * static_cast<double>(run.work.skipped) / all : 0.0, 100.0 * run.orbitSeconds / total);
}

}  // namespace

}  // namespace quorrals

int main() {
    using namespace quorrals;
    const DeepRowKernel kernel = ActiveDeepRowKernel();
    // The loop without skips and the double kernel in turns.
    double avx2 = 0.0;
    DeepRun noSkip{};
    DeepRun seahorse{};
    for (int n = 0; n < 5; ++n) {
        const double rate = DoubleKernelRate("avx2", 160, 120, 5000, 1);
        if (rate > avx2) avx2 = rate;
        KeepFaster(noSkip, RunDeepOnce(NearI(100, 160, 120), SettingsOf(160, 120, 100000), false, kernel.run));
        KeepFaster(seahorse, RunDeepOnce(Seahorse(160, 120), SettingsOf(160, 120, 20000), false, kernel.run));
    }
    const double scalar = DoubleKernelRate("scalar", 160, 120, 5000, 5);
    std::printf("double kernels, seahorse valley 2e-4 wide, 160x120, detail 5000:  avx2 %.1f M it/s  scalar %.1f M it/s\n",
                avx2 / 1e6, scalar / 1e6);

    std::printf("deep row kernel: %s\n", kernel.name);
    const DeepRun scalarLoop = RunDeep(NearI(100, 160, 120), SettingsOf(160, 120, 100000), false, DeepRowScalar);
    Report("deep 1e-100, no skipping, scalar", scalarLoop);
    Report("deep 1e-100, no skipping", noSkip);
    const DeepRun seahorseScalar = RunDeep(Seahorse(160, 120), SettingsOf(160, 120, 20000), false, DeepRowScalar);
    Report("deep seahorse 1e-12, scalar", seahorseScalar);
    Report("deep seahorse 1e-12", seahorse);
    const DeepRun skip = RunDeep(NearI(100, 160, 120), SettingsOf(160, 120, 100000), true, kernel.run);
    Report("deep 1e-100, detail 100000", skip);
    const DeepRun tip40 = RunDeep(AntennaTip("1e-40", 160, 120), SettingsOf(160, 120, 100000), true, kernel.run);
    Report("antenna tip 1e-40, detail 100000", tip40);
    // Deeper by 1e-20 the pixels take some 80000 iterations each, most after many rebases.
    const DeepRun tip60 = RunDeep(AntennaTip("1e-60", 160, 120), SettingsOf(160, 120, 100000), true, kernel.run);
    Report("antenna tip 1e-60, detail 100000", tip60);
    // Every pixel here reaches detail (it would take some 166 periods of 998 steps to escape):
    // one colour, the figures of the reference orbit and the skip common to all pixels.
    const DeepRun tip100 = RunDeep(AntennaTip("1e-100", 160, 120), SettingsOf(160, 120, 100000), true, kernel.run);
    Report("antenna tip 1e-100, detail 100000", tip100);
    const DeepRun mini = RunDeep(Minibrot3081("2e-100", 160, 120), SettingsOf(160, 120, 100000), true, kernel.run);
    Report("minibrot 1e-100, detail 100000", mini);
    ReportCounts(mini);
    const DeepRun deepest = RunDeep(NearI(1000, 160, 120), SettingsOf(160, 120, 100000), true, kernel.run);
    Report("deep 1e-1000, detail 100000", deepest);
    for (const DeepRun* run : {&noSkip, &seahorse}) {
        const double loop = static_cast<double>(run->work.stepped) / run->pixelSeconds;
        std::printf("deep loop (%s) against the avx2 double kernel per core, %s: %.2f\n", kernel.name,
                    run == &noSkip ? "1e-100 near i" : "seahorse 1e-12", avx2 > 0 ? loop / avx2 : 0.0);
    }
    return 0;
}

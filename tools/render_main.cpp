// quorrals-render: the explorer's picture of any view and size as a BMP or PNG file, or the
// configuration window's read-out of one pixel.
#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <thread>

#include "engine/image.h"
#include "engine/kernels/kernel_dispatch.h"
#include "tools/deep_render.h"
#include "tools/picture_file.h"
#include "tools/probe_report.h"
#include "tools/progress_bar.h"
#include "tools/render_options.h"
#include "tools/row_pool.h"
#include "tools/terminal.h"

namespace {

constexpr auto kProgressDelay = std::chrono::milliseconds(500);
constexpr auto kProgressTick = std::chrono::milliseconds(100);

int Fail(int exitCode, const std::string& problem) {
    std::fprintf(stderr, "quorrals-render: %s\n", problem.c_str());
    return exitCode;
}

unsigned ThreadCountFor(const RenderRequest& request) {
    unsigned threads = request.threads;
    if (threads == 0) threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    // More threads than rows would only wait.
    return threads < request.settings.height ? threads : request.settings.height;
}

std::string ComputePicture(const RenderRequest& request, const ImageBuffer& buffer) {
    // The name was checked with the command line.
    if (!request.kernel.empty()) ChooseEscapeKernel(request.kernel);
    std::string problem;
    const auto orbitStart = std::chrono::steady_clock::now();
    const std::unique_ptr<DeepPlan> deep = request.deep ? PrepareDeepRender(request, problem) : nullptr;
    if (request.deep && !deep) return problem;
    if (request.verbose) {
        const std::chrono::duration<double> orbit = std::chrono::steady_clock::now() - orbitStart;
        std::fputs(RenderModeLine(request, deep.get(), orbit.count()).c_str(), stderr);
    }
    RowPool pool(ThreadCountFor(request));
    const bool terminal = StandardErrorIsTerminal();
    ProgressBar bar(buffer.height, kProgressDelay);
    const auto start = std::chrono::steady_clock::now();
    pool.Run(
        buffer.height,
        [&](std::uint32_t row) {
            if (deep) {
                ComputeDeepRows(*deep, buffer, row, row + 1);
            } else {
                ComputeImageRows(request.settings, buffer, row, row + 1);
            }
        },
        [&](std::uint32_t done) {
            if (!terminal) return;
            std::string text = bar.Update(done, std::chrono::steady_clock::now() - start);
            std::fputs(text.c_str(), stderr);
        },
        kProgressTick);
    std::fputs(bar.Finish().c_str(), stderr);
    return "";
}

int Render(const RenderRequest& request) {
    const std::uint32_t width = request.settings.width;
    const std::uint32_t height = request.settings.height;
    std::unique_ptr<std::uint32_t[]> words(new (std::nothrow) std::uint32_t[std::size_t{width} * height]);
    if (!words) return Fail(kExitFailure, "not enough memory for a " + std::to_string(width) + "x" +
                                              std::to_string(height) + " picture");
    const ImageBuffer buffer{words.get(), width, height};
    std::string problem = ComputePicture(request, buffer);
    if (!problem.empty()) return Fail(kExitFailure, problem);
    if (request.format == PictureFormat::Bmp) {
        const auto header = BmpHeader(width, height);
        problem = WriteFileReplacing(request.outputPath, {header, WordBytes(buffer)});
    } else {
        const std::vector<std::uint8_t> png = PngFile(buffer);
        if (png.empty()) return Fail(kExitFailure, "out of memory while encoding the PNG picture");
        problem = WriteFileReplacing(request.outputPath, {png});
    }
    return problem.empty() ? kExitSuccess : Fail(kExitFailure, problem);
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (!parsed.problem.empty()) return Fail(kExitUsage, parsed.problem);
    const RenderRequest& request = parsed.request;
    switch (request.action) {
        case RenderAction::Help:
            std::fputs(UsageText().c_str(), stdout);
            return kExitSuccess;
        case RenderAction::Probe:
            std::fputs(ProbeReport(request.settings, request.probeX, request.probeY).c_str(), stdout);
            return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
        case RenderAction::Render:
            return Render(request);
    }
    return kExitFailure;
}

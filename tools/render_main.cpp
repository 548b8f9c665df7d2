// quorrals-render: the explorer's picture of any view and size as a BMP or PNG file, or the
// configuration window's read-out of one pixel.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/kernels/kernel_dispatch.h"
#include "tools/command_line.h"
#include "tools/picture_rows.h"
#include "tools/picture_stream.h"
#include "tools/probe_report.h"
#include "tools/progress_bar.h"
#include "tools/render_options.h"
#include "tools/replacing_file.h"
#include "tools/row_pool.h"
#include "tools/terminal.h"

namespace {

constexpr auto kProgressDelay = std::chrono::milliseconds(500);
constexpr auto kProgressTick = std::chrono::milliseconds(100);

// Hands the exit code back so that a caller can report and return in one statement.
int Fail(int exitCode, const std::string& problem) {
    std::fprintf(stderr, "quorrals-render: %s\n", problem.c_str());
    return exitCode;
}

unsigned ThreadCountFor(const RenderRequest& request, std::uint32_t strips) {
    unsigned threads = request.threads;
    // The standard library may answer 0 when it cannot tell the number of cores, hence the
    // fallback to one thread below.
    if (threads == 0) threads = std::thread::hardware_concurrency();
    if (threads == 0) threads = 1;
    // More threads than strips would only wait.
    return threads < strips ? threads : strips;
}

// An empty text means success, the convention Render relies on when it decides whether to commit.
// The return after the switch serves a value outside the listed ones.
std::string StreamProblem(StreamResult result, const ReplacingFile& file, const RenderRequest& request) {
    switch (result) {
        case StreamResult::Written:
            return "";
        case StreamResult::SinkFailed:
            return file.WriteProblem();
        case StreamResult::OutOfMemory:
            return "not enough memory to write '" + request.outputPath + "'";
        case StreamResult::EncoderFailed:
            return "cannot compress the picture for '" + request.outputPath + "'";
    }
    return "cannot write '" + request.outputPath + "'";
}

int Render(const RenderRequest& request) {
    // The name was checked with the command line.
    if (!request.kernel.empty()) ChooseEscapeKernel(request.kernel);
    const PictureShape shape{request.format, request.settings.width, request.settings.height};
    const std::uint32_t strips = StripCount(shape);
    ReplacingFile file;
    // Created before any row is computed, so a path that cannot be written ends the run before the
    // costly work.
    if (std::string problem = file.Create(request.outputPath); !problem.empty()) return Fail(kExitFailure, problem);

    RowPool pool(ThreadCountFor(request, strips));
    const PictureRows rows(request.settings);
    const bool terminal = StandardErrorIsTerminal();
    // Counted by rows rather than strips, so that a picture of one strip shows its progress too.
    std::atomic<std::uint32_t> rowsDone{0};
    ProgressBar bar(shape.height, kProgressDelay);
    const auto start = std::chrono::steady_clock::now();
    const StreamResult result = StreamPicture(
        shape,
        [&](std::uint32_t row, std::uint32_t* words) {
            rows.Compute(row, words);
            // Relaxed order is enough: the counter feeds only the progress bar, and no other data
            // is read on the strength of its value.
            rowsDone.fetch_add(1, std::memory_order_relaxed);
        },
        file, pool,
        [&](std::uint32_t) {
            // Without a terminal the bar is never updated, so it never counts as shown and Finish
            // below returns nothing; redirected error output stays free of bar text.
            if (!terminal) return;
            const std::uint32_t done = rowsDone.load(std::memory_order_relaxed);
            std::string text = bar.Update(done, std::chrono::steady_clock::now() - start);
            std::fputs(text.c_str(), stderr);
        },
        kProgressTick);
    // Comes before any problem is reported, so that a bar already drawn gets its line ended and
    // the message starts on a line of its own.
    std::fputs(bar.Finish().c_str(), stderr);
    std::string problem = StreamProblem(result, file, request);
    // Commits only after the stream succeeded; a failed commit leaves its own text in `problem`
    // and so takes the same way out.
    if (problem.empty()) problem = file.Commit();
    return problem.empty() ? kExitSuccess : Fail(kExitFailure, problem);
}

int Run(int argc, char** argv) {
    UseUtf8Console();
    // Must outlive `pointers`, which point into these strings, and must not change while they are
    // in use.
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    if (!parsed.problem.empty()) return Fail(kExitUsage, parsed.problem);
    const RenderRequest& request = parsed.request;
    switch (request.action) {
        case RenderAction::Help:
            std::fputs(UsageText().c_str(), stdout);
            // Output may sit in the buffer until the flush, so a full disk or closed pipe can
            // first show here; the exit code then reports it.
            return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
        case RenderAction::Probe:
            std::fputs(ProbeReport(request.settings, request.probeX, request.probeY).c_str(), stdout);
            return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
        case RenderAction::Render:
            return Render(request);
    }
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // Whatever could not be allocated, the temporary file is gone by the time this returns.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Writes a fixed text directly, since Fail takes a std::string and building one could need
        // memory again.
        std::fputs("quorrals-render: not enough memory\n", stderr);
        return kExitFailure;
    }
}

// The renderer's run: the explorer's picture of any view and size as a BMP or PNG file, a zoom
// movie, or the configuration window's read-out of one pixel.
#include "renderer/render_program.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/kernels/kernel_dispatch.h"
#include "engine/parallel/row_pool.h"
#include "picture/picture_rows.h"
#include "picture/picture_stream.h"
#include "picture/png_check.h"
#include "platform/command_line.h"
#include "platform/folder_lock.h"
#include "platform/replacing_file.h"
#include "platform/terminal.h"
#include "platform/video_encoder.h"
#include "renderer/deep_render.h"
#include "renderer/movie/movie_folder.h"
#include "renderer/movie/movie_run.h"
#include "renderer/movie/movie_time_left.h"
#include "renderer/movie/zoom_movie.h"
#include "renderer/probe_report.h"
#include "renderer/progress_bar.h"
#include "renderer/render_options.h"
#include "renderer/stored_options.h"

namespace quorrals {

namespace {

constexpr auto kProgressDelay = std::chrono::milliseconds(500);
constexpr auto kProgressTick = std::chrono::milliseconds(100);

int Fail(int exitCode, const std::string& problem) {
    std::fprintf(stderr, "quorrals-render: %s\n", problem.c_str());
    return exitCode;
}

// The pool's workers for the threads asked for. One thread is the calling thread alone, with no
// worker to start and to wake for every strip.
unsigned WorkersFor(const RenderRequest& request, std::uint32_t strips) {
    unsigned threads = request.threads;
    if (threads == 0) threads = std::thread::hardware_concurrency();
    // More threads than strips would only wait.
    if (threads > strips) threads = strips;
    return threads > 1 ? threads : 0;
}

// The pool of a run, never taken down: the process ends right after its picture or movie, and the
// system ends the waiting threads and takes back the memory they touched all at once, where joining
// them and freeing it one by one is a noticeable part of a short picture (docs/design/threads.md). The
// list is never destroyed either, since destroying it would take the pools down on the way out; it
// keeps them reachable to the end.
RowPool& PoolForTheRestOfTheRun(unsigned workers) {
    static auto* const pools = new std::vector<std::unique_ptr<RowPool>>;
    pools->push_back(std::make_unique<RowPool>(workers));
    return *pools->back();
}

// A progress bar on standard error, when that is a terminal.
class TerminalProgress {
public:
    TerminalProgress(std::uint32_t total, bool shown)
        : terminal(shown && StandardErrorIsTerminal()), bar(total, kProgressDelay), start(std::chrono::steady_clock::now()) {}
    ~TerminalProgress() {
        if (!terminal) return;
        std::fputs(bar.Finish().c_str(), stderr);
        MarkProgressLineOpen(false);
    }

    // secondsLeft: the caller's estimate, or negative for the bar's own at the pace so far.
    void Update(std::uint32_t done, double secondsLeft = -2.0) {
        if (!terminal) return;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const std::string text = secondsLeft < -1.5 ? bar.Update(done, elapsed) : bar.Update(done, elapsed, secondsLeft);
        if (text.empty()) return;
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
        MarkProgressLineOpen(true);
    }

private:
    bool terminal;
    ProgressBar bar;
    std::chrono::steady_clock::time_point start;
};

int Render(const RenderRequest& request, const RenderDistribution& distribution) {
    // A view beyond double precision: its reference orbits first, made once for every row.
    std::string problem;
    const auto orbitStart = std::chrono::steady_clock::now();
    const std::unique_ptr<DeepPlan> deep = request.deep ? distribution.PrepareDeep(request, problem) : nullptr;
    // Every process fails alike; one of them says why.
    if (request.deep && !deep) return distribution.IsLeader() ? Fail(kExitFailure, problem) : kExitFailure;
    if (request.verbose && distribution.IsLeader()) {
        const std::chrono::duration<double> orbit = std::chrono::steady_clock::now() - orbitStart;
        std::fputs(RenderModeLine(request, deep.get(), orbit.count()).c_str(), stderr);
    }
    const PictureRows rows(request.picture, request.samples, deep.get());
    const std::uint32_t strips = StripCount({request.format, request.picture.width, request.picture.height});
    RowPool& pool = PoolForTheRestOfTheRun(WorkersFor(request, strips));
    {
        TerminalProgress progress(strips, distribution.IsLeader());
        problem = distribution.WritePicture(request, rows, request.outputPath, pool,
                                            [&](std::uint32_t done) { progress.Update(done); });
    }
    return problem.empty() ? kExitSuccess : Fail(kExitFailure, problem);
}

MovieRecord MovieRecordOf(const RenderRequest& request) {
    const PictureDescription& p = request.picture;
    MovieRecord record{p.bounds,        request.movieEnd, request.frames,  p.width,  p.height,
                       request.samples, p.escape.detail,  p.escape.constantReal, p.escape.constantImag,
                       !p.escape.usePoint, request.ease,  "",               ""};
    if (request.deepMovie) {
        record.endCentre = request.movieEndView.re + "," + request.movieEndView.im;
        record.endRadius = request.movieEndView.radius;
    }
    return record;
}

// Which frames of a deep movie the deep mode makes, how deep they are and which this process makes.
std::vector<FrameDepth> DeepMovieFrameDepths(const RenderRequest& movie, const RenderDistribution& distribution) {
    std::vector<FrameDepth> depths(movie.frames);
    for (std::uint32_t n = 0; n < movie.frames; ++n) {
        RenderRequest frame;
        if (!DeepMovieFrameRequest(movie, n, frame).empty()) continue;
        FloatExp radius{};
        if (!FloatExpFromDecimal(frame.radiusText, radius)) continue;
        depths[n] = {frame.deep, static_cast<double>(-radius.e), distribution.OwnsFrame(n)};
    }
    return depths;
}

// Frame n of a movie that ends beyond double precision: the still of the frame's centre and radius,
// in doubles where they resolve it, else from a reference orbit of its own.
// The deep frames all follow one reference at one precision: the first one's plan keeps the orbits
// (orbits), and each later frame makes only its tables of skips.
std::string RenderDeepMovieFrame(const RenderRequest& movie, std::uint32_t n, const std::string& path,
                                 const RenderDistribution& distribution, RowPool& pool,
                                 std::unique_ptr<DeepPlan>& orbits) {
    RenderRequest frame;
    std::string problem = DeepMovieFrameRequest(movie, n, frame);
    if (!problem.empty()) return problem;
    std::unique_ptr<DeepPlan> plan;
    if (frame.deep) {
        const auto started = std::chrono::steady_clock::now();
        plan = PrepareDeepRender(frame, problem, orbits.get());
        if (!plan) return problem;
        if (!orbits) {
            orbits = std::move(plan);
            const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
            if (movie.verbose) {
                const std::string mode = RenderModeLine(frame, orbits.get(), seconds.count());
                std::fprintf(stderr, "quorrals-render: deep frames: %s", mode.c_str());
            }
        }
    }
    const DeepPlan* used = plan ? plan.get() : orbits.get();
    if (movie.verbose) {
        const std::string reference = frame.deep ? " --reference " + frame.referenceText : "";
        std::fprintf(stderr, "quorrals-render: %s: --center %s --radius %s%s\n", MovieFrameName(n).c_str(),
                     frame.centreText.c_str(), frame.radiusText.c_str(), reference.c_str());
    }
    const PictureRows rows(frame.picture, frame.samples, frame.deep ? used : nullptr);
    return distribution.WriteOwnPicture(frame, rows, path, pool, [](std::uint32_t) {});
}

// What the closing line says of the video.
std::string VideoOutcome(bool encoded) {
#if defined(_WIN32)
    static_cast<void>(encoded);
    return "; this build makes no movie.mp4";
#else
    if (encoded) return ", and movie.mp4";
    return VideoEncoderAvailable() ? "" : "; no ffmpeg found, so no movie.mp4";
#endif
}

// The frames one after another, each on all threads; the bar counts frames. The leader holds the
// folder's lock for the whole run; every process waits until it has it.
int RenderMovie(const RenderRequest& request, const RenderDistribution& distribution) {
    FolderLock lock;
    std::string problem;
    if (distribution.IsLeader()) {
        problem = PrepareMovieFolder(request.movieFolder, MovieRecordOf(request), request.startOver, lock);
    }
    if (distribution.SumOverAll(problem.empty() ? 0u : 1u) != 0) {
        return distribution.IsLeader() ? Fail(kExitFailure, problem) : kExitFailure;
    }
    // A folder that holds the finished video of this movie has nothing left to make.
    const bool finished = distribution.IsLeader() &&
                          MovieIsFinished(request.movieFolder, request.frames, request.framesPerSecond, request.crf);
    if (distribution.SumOverAll(finished ? 1u : 0u) != 0) {
        if (distribution.IsLeader()) {
            std::fprintf(stderr, "quorrals-render: '%s/%s' already holds the %u frames of this movie; nothing to make\n",
                         request.movieFolder.c_str(), kMovieVideoName, request.frames);
        }
        return kExitSuccess;
    }
    const std::string level = H264LevelWarning(request.picture.width, request.picture.height, request.framesPerSecond);
    if (distribution.IsLeader() && VideoEncoderAvailable() && !level.empty()) {
        std::fprintf(stderr, "quorrals-render: %s\n", level.c_str());
    }
    const std::uint32_t strips = StripCount({request.format, request.picture.width, request.picture.height});
    RowPool& pool = PoolForTheRestOfTheRun(WorkersFor(request, strips));
    MovieRequest movie{request.frames, request.movieFolder, request.framesPerSecond, nullptr};
    movie.checkFrame = [&](const std::string& path) { return PngPictureProblem(path, request.picture.width, request.picture.height); };
    MovieOutcome outcome;
    {
        TerminalProgress progress(request.frames, distribution.IsLeader());
        // Deep frames cost more the deeper they go: the time left follows their depths.
        std::unique_ptr<DeepPlan> orbits;
        MovieTimeLeft timeLeft(request.deepMovie ? DeepMovieFrameDepths(request, distribution) : std::vector<FrameDepth>());
        std::uint32_t lastMade = request.frames;
        double lastSeconds = 0.0;
        const FrameRenderer render = [&](std::uint32_t n, const std::string& path) {
            const auto started = std::chrono::steady_clock::now();
            std::string problem;
            if (request.deepMovie) {
                problem = RenderDeepMovieFrame(request, n, path, distribution, pool, orbits);
            } else {
                const RenderRequest frame = ZoomMovieFrameRequest(request, n);
                const PictureRows rows(frame.picture, frame.samples, nullptr);
                problem = distribution.WriteOwnPicture(frame, rows, path, pool, [](std::uint32_t) {});
            }
            lastMade = n;
            lastSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            return problem;
        };
        const FrameProgress frameDone = [&](std::uint32_t done) {
            if (!request.deepMovie) return progress.Update(done);
            timeLeft.FrameDone(done - 1, lastSeconds, lastMade == done - 1);
            progress.Update(done, timeLeft.SecondsLeft());
        };
        // The video is made once, by the leader, when every process has its frames on disk.
        VideoEncodeFunction encode = [&](const std::vector<std::string>& paths, double rate, const std::string& video) {
            distribution.WaitForAll();
            if (!distribution.IsLeader() || !VideoEncoderAvailable()) return std::string();
            return EncodeVideo(paths, rate, video, request.crf);
        };
        outcome = RunZoomMovie(
            movie, [&](std::uint32_t n) { return distribution.OwnsFrame(n); }, render,
            frameDone, encode);
    }
    for (const std::string& note : outcome.notes) std::fprintf(stderr, "quorrals-render: %s\n", note.c_str());
    // Only the leader runs ffmpeg, and only where it is there.
    const bool encoded = outcome.encoded && distribution.IsLeader() && VideoEncoderAvailable();
    if (outcome.problem.empty() && encoded) {
        outcome.problem = FinishMovieFolder(request.movieFolder, request.framesPerSecond, request.crf, request.dropFrames);
    }
    if (!outcome.problem.empty()) return Fail(kExitFailure, outcome.problem);
    const std::uint32_t reused = distribution.SumOverAll(outcome.reused);
    if (!distribution.IsLeader()) return kExitSuccess;
    std::fprintf(stderr, "quorrals-render: %u frames in '%s', %u of them from an earlier run%s\n", request.frames,
                 request.movieFolder.c_str(), reused, VideoOutcome(encoded).c_str());
    return kExitSuccess;
}

}  // namespace

std::string PictureStreamProblem(StreamResult result, const std::string& sinkProblem, const std::string& path) {
    switch (result) {
        case StreamResult::Written:
            return "";
        case StreamResult::SinkFailed:
            return sinkProblem;
        case StreamResult::OutOfMemory:
            return "not enough memory to write '" + path + "'";
        case StreamResult::EncoderFailed:
            return "cannot compress the picture for '" + path + "'";
    }
    return "cannot write '" + path + "'";
}

// Writes the picture of these settings (the request's size, samples and format) to path, in full
// or not at all. progress(stripsDone) is called about every tick.
std::string RenderDistribution::WriteOwnPicture(const RenderRequest& request, const PictureRows& rows,
                                                const std::string& path, RowPool& pool,
                                                const std::function<void(std::uint32_t)>& progress) {
    const PictureShape shape = PictureShapeOf(request);
    ReplacingFile file;
    if (std::string problem = file.Create(path); !problem.empty()) return problem;
    const StreamResult result = StreamPicture(
        shape, [&](std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) {
            rows.Compute(row, first, count, words);
        }, file, pool, progress,
        kProgressTick);
    std::string problem = PictureStreamProblem(result, file.WriteProblem(), path);
    return problem.empty() ? file.Commit() : problem;
}

std::unique_ptr<DeepPlan> RenderDistribution::PrepareDeep(const RenderRequest& request, std::string& problem) const {
    return PrepareDeepRender(request, problem);
}

std::string RenderDistribution::WritePicture(const RenderRequest& request, const PictureRows& rows,
                                             const std::string& path, RowPool& pool,
                                             const std::function<void(std::uint32_t)>& progress) const {
    return WriteOwnPicture(request, rows, path, pool, progress);
}

int RunRenderProgram(int argc, char** argv, const RenderDistribution& distribution) {
    UseUtf8Console();
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
    // Every rank of a job reads the same command line; one of them says what is wrong with it.
    if (!parsed.problem.empty()) return distribution.IsLeader() ? Fail(kExitUsage, parsed.problem) : kExitUsage;
    const RenderRequest& request = parsed.request;
    // The name was checked with the command line.
    if (!request.kernel.empty()) ChooseEscapeKernel(request.kernel);
    switch (request.action) {
        case RenderAction::Help:
            if (distribution.IsLeader()) std::fputs(UsageText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
        case RenderAction::Version:
            if (distribution.IsLeader()) std::printf("%s %s\n", distribution.ProgramName(), VersionNumber().c_str());
            return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
        case RenderAction::Probe:
            if (distribution.IsLeader()) {
                std::fputs(ProbeReport(ProbeWindowOf(request), request.probeX, request.probeY).c_str(), stdout);
            }
            return std::fflush(stdout) == 0 ? kExitSuccess : kExitFailure;
        case RenderAction::Render:
            return Render(request, distribution);
        case RenderAction::Movie:
            return RenderMovie(request, distribution);
    }
    return kExitFailure;
}

}  // namespace quorrals

// The command line of quorrals-render, parsed only (nothing is rendered or written). Input: the
// arguments after the program name, each ended by a NUL as in /proc/<pid>/cmdline. The result
// must be a one-line problem (the tool's exit 2), or a request the tool can carry out as it is:
// a finite view in order, a size the picture format holds, a probe inside the picture, a thread
// count it accepts, a kernel this processor runs, and for a deep view a precision and depth it
// reaches. An exception escaping is a crash here.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/deep/deep_plan.h"
#include "engine/kernels/kernel_dispatch.h"
#include "fuzz/fuzz_input.h"
#include "picture/picture_file.h"
#include "renderer/render_options.h"
#include "picture/supersample.h"
#include "renderer/movie/zoom_movie.h"

namespace quorrals {

namespace {

constexpr std::size_t kMaxArguments = 64;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "ParseCommandLine: %s: %s\n", what, detail.c_str());
    std::abort();
}

bool EndsWith(std::string_view name, std::string_view lowerEnding) {
    if (name.size() < lowerEnding.size()) return false;
    std::string ending(name.substr(name.size() - lowerEnding.size()));
    for (char& c : ending) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return ending == lowerEnding;
}

void CheckRequest(const RenderRequest& request) {
    const EscapeParams& s = request.picture.escape;
    const ViewBounds& b = request.picture.bounds;
    if (!std::isfinite(b.x1) || !std::isfinite(b.x2) || !std::isfinite(b.y1) || !std::isfinite(b.y2)) {
        Fail("view not finite", "");
    }
    if (!(b.x1 < b.x2) || !(b.y1 < b.y2)) Fail("view out of order", "");
    if (!std::isfinite(s.constantReal) || !std::isfinite(s.constantImag)) Fail("constant not finite", "");
    if (request.picture.width < 1 || request.picture.height < 1) Fail("empty picture", "");
    if (request.picture.width > kMaxPictureSide || request.picture.height > kMaxPictureSide) Fail("picture too large", "");
    if (request.samples < 1 || request.samples > kMaxSamples) Fail("samples out of range", "");
    if (request.picture.order != WordOrder::Rgb) Fail("the picture must hold display-order words", "");
    if (request.threads > 1024) Fail("too many threads", std::to_string(request.threads));
    if (!request.kernel.empty() && FindEscapeKernel(request.kernel) == nullptr) Fail("kernel not runnable", request.kernel);
    if (request.deep) {
        const DeepView& v = request.deepView;
        if (v.width != request.picture.width * request.samples || v.height != request.picture.height * request.samples) {
            Fail("deep view of another size than the samples' picture", "");
        }
        if (!(v.halfStepX.m > 0.0) || !(v.halfStepY.m > 0.0)) Fail("deep pixels not positive", "");
        if (v.halfStepX.e < kDeepFinestStepExponent || v.halfStepY.e < kDeepFinestStepExponent) Fail("deeper than supported", "");
        if (v.centre.re.limbs < 2 || v.centre.re.limbs > kMaxFixedLimbs || v.centre.im.limbs != v.centre.re.limbs) {
            Fail("deep precision out of range", "");
        }
        if (s.detail > kDeepMaxDetail) Fail("deep detail beyond its limit", "");
        if (!(std::fabs(s.constantReal) < 0x1p32 && std::fabs(s.constantImag) < 0x1p32)) Fail("deep constant too large", "");
        if (request.action == RenderAction::Probe) Fail("probe of a deep view", "");
    }

    switch (request.action) {
        case RenderAction::Render: {
            const std::string& path = request.outputPath;
            const bool bmp = EndsWith(path, ".bmp");
            if (path.size() <= 4 || !(bmp || EndsWith(path, ".png"))) Fail("not a picture file name", path);
            if ((request.format == PictureFormat::Bmp) != bmp) Fail("format not the name's", path);
            if (!PictureSizeProblem(request.format, request.picture.width, request.picture.height).empty()) {
                Fail("size the format cannot hold", path);
            }
            break;
        }
        case RenderAction::Movie:
            if (request.movieFolder.empty()) Fail("movie without a folder", "");
            if (request.format != PictureFormat::Png) Fail("movie frames not PNG", "");
            if (request.deep) Fail("movie of a deep view", "");
            if (!(request.framesPerSecond > 0.0) || request.framesPerSecond > 1000.0) Fail("frame rate out of range", "");
            if (request.deepMovie ? !DeepZoomProblem(DeepZoomMovieOf(request)).empty()
                                  : !ZoomMovieProblem({b, request.movieEnd, request.frames}).empty()) {
                Fail("movie it cannot make", "");
            }
            break;
        case RenderAction::Probe:
            if (request.probeX >= request.picture.width || request.probeY >= request.picture.height) {
                Fail("probe outside the picture", "");
            }
            break;
        case RenderAction::Help:
        case RenderAction::Version:
            break;
    }
}

}  // namespace

}  // namespace quorrals

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorrals;
    std::vector<std::string> arguments = SplitInput(std::span(data, size), '\0');
    // The text after the last NUL is no finished argument.
    arguments.pop_back();
    if (arguments.size() > kMaxArguments) return 0;
    // --from reads a file the input names, which a fuzzer must not open (a device could block it).
    for (const std::string& argument : arguments) {
        if (argument.rfind("--from", 0) == 0) return 0;
    }
    arguments.insert(arguments.begin(), "quorrals-render");
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());

    const ParsedCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (!parsed.problem.empty()) {
        if (parsed.problem.find_first_of("\n\r") != std::string::npos) Fail("problem on more than one line", parsed.problem);
        return 0;
    }
    CheckRequest(parsed.request);
    return 0;
}

// The command line of quorrals-render, read into a request.
#pragma once

#include <cstdint>
#include <string>

#include "engine/deep/deep_view.h"
#include "engine/picture_description.h"
#include "engine/settings.h"
#include "picture/picture_file.h"
#include "renderer/movie/deep_zoom_frames.h"

namespace quorrals {

enum class RenderAction { Render, Probe, Movie, Help, Version };

// The largest side of a picture: what a PNG can hold.
inline constexpr std::uint32_t kMaxPictureSide = 2147483647;

struct RenderRequest {
    RenderAction action = RenderAction::Render;
    // The picture: its view, size and escape parameters, in display-order words 0x00RRGGBB.
    PictureDescription picture{ViewBounds{}, 600, 400};
    // Each pixel the average of samples x samples sub-pixels; 1 is the plain picture.
    std::uint32_t samples = 1;
    std::string outputPath;
    PictureFormat format = PictureFormat::Bmp;
    std::uint16_t probeX = 0;
    std::uint16_t probeY = 0;
    // 0 when none was asked for: one thread per processor.
    std::uint32_t threads = 0;
    // The escape kernel asked for with --kernel; empty for the fastest this processor runs.
    std::string kernel;
    // A zoom movie from settings.bounds to movieEnd in `frames` PNG files in movieFolder.
    std::string movieFolder;
    ViewBounds movieEnd;
    std::uint32_t frames = 0;
    double framesPerSecond = 30.0;
    // --start-over: a folder that holds another movie is cleared for this one.
    bool startOver = false;
    // --crf: the encoder's constant rate factor, or -1 for its own default.
    int crf = -1;
    // --ease: the share of the frames at each end over which the zoom's speed rises and falls.
    double ease = 0.0;
    // --drop-frames: the frames are removed once the video holding them is made and checked.
    bool dropFrames = false;
    // A movie that ends on --center and --radius beyond double precision: its frames are views of
    // centre and radius (DeepZoomFrame), each made as the still of that view.
    bool deepMovie = false;
    CentreAndRadius movieEndView;
    int movieFractionBits = 0;
    // The zoom's fixed point as "RE,IM": the reference of every deep frame (DeepZoomReference).
    std::string movieReference;
    // What keeps the frames of a deep movie from the deep mode (--double, a constant or detail it
    // does not take), or empty; and the constant as given, which deep frames read to their precision.
    std::string deepRefusal;
    std::string constantText;
    // The view of a still (or of a deep movie's frame) as --center and --radius gave it; both empty
    // where it is --view's bounds. With --double, the options stored in a picture (StoredOptionsText).
    std::string centreText;
    std::string radiusText;
    // --reference as given, where a deep view follows the orbit of that point; empty for its centre.
    std::string referenceText;
    bool doubleEngine = false;
    // Set when double precision no longer resolves the view (DoubleResolves): the picture of
    // deepView (the picture of the samples: samples times as wide and as high) is computed by
    // perturbation of a reference orbit instead of the double engine.
    bool deep = false;
    DeepView deepView{};
    // --verbose: report the mode (and its precision) on stderr.
    bool verbose = false;
};

// Exit codes of the tool.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// A request, or the text of the first problem found (empty on success).
struct ParsedCommandLine {
    RenderRequest request;
    std::string problem;
};

// What the configuration window shows for a probe is the explorer's: its window record for the
// request's view and escape parameters, in a window of the request's size (at most 65535 a side).
ExplorerSettings ProbeWindowOf(const RenderRequest& request);

// Numbers are read strictly: the whole argument must be one, as the configuration window would
// read it (with "d" exponents too), and finite.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// The request for frame n of a deep movie: the movie's request with the frame's view, as
// --center and --radius of that view would give it; the problem, or empty.
std::string DeepMovieFrameRequest(const RenderRequest& movie, std::uint32_t n, RenderRequest& frame);

// The request for frame n of a movie to --to: the movie's request with the frame's bounds, and
// --double where a still of them would leave double precision, as the frames never do.
RenderRequest ZoomMovieFrameRequest(const RenderRequest& movie, std::uint32_t n);

// The frames of the request's deep movie.
DeepZoomMovie DeepZoomMovieOf(const RenderRequest& request);

// The project's version, "0.5.1"; and the picture files' Software text, "quorrals-render 0.5.1",
// which is also what quorrals-render --version prints.
std::string VersionNumber();
std::string VersionLine();

// The text that -h and --help print.
std::string UsageText();

}  // namespace quorrals

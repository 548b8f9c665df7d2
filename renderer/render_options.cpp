/*
 * Turns a command line into a RenderRequest or a one-line problem text, and derives further
 * requests and settings from a finished one. CLI11 fills plain strings; ReadOptions, ReadDeepView,
 * ReadAction and CheckCombination then read them in that order, each returning an empty string for
 * success, and the first problem ends the reading. The order matters because later steps use what
 * earlier ones stored: the sampled size and escape parameters decide between doubles and the deep
 * mode, and the action decides which size limits apply. With --from the line is parsed twice, the
 * second time with the stored options merged in. A movie request is later turned into one still
 * request per frame, through the same centre and radius code as a single picture.
 */
#include "renderer/render_options.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "config/number_format.h"
#include "config/text_chars.h"
#include "engine/deep/decimal_text.h"
#include "engine/deep/deep_plan.h"
#include "engine/image/image.h"
#include "engine/kernels/kernel_dispatch.h"
#include "picture/supersample.h"
#include "renderer/movie/zoom_movie.h"
#include "renderer/stored_options.h"
#include "quorrals_version.h"

namespace quorrals {

namespace {

constexpr std::uint32_t kMaxThreads = 1024;
constexpr std::uint32_t kMaxFrames = 9999999;
constexpr double kMaxFramesPerSecond = 1000.0;
// The slowest rate ffmpeg's MP4 muxer takes with room to spare: one frame in 1000 s.
constexpr double kMinFramesPerSecond = 0.001;
// Window sides and probe coordinates are stored in 16 bits, so this is both the limit for probes
// and the clamp in ProbeWindowOf.
constexpr std::uint16_t kMaxWindowSide = 65535;

// The texts of the options as given; CLI11 only splits the command line, the numbers are read here.
struct OptionTexts {
    std::string view;
    std::string size;
    std::string detail;
    std::string constant;
    std::string threads;
    std::string kernel;
    std::string output;
    std::string probe;
    std::string samples;
    std::string movie;
    std::string to;
    std::string frames;
    std::string fps;
    std::string crf;
    std::string ease;
    std::string centre;
    std::string radius;
    std::string reference;
    // Has no counterpart in GivenOptions: ParseCommandLine looks --from up by name, before the
    // other options are read.
    std::string from;
    // The flags from here on are tested directly. Absence leaves them false, so they need no
    // option pointer to tell "not given" apart.
    bool julia = false;
    bool doubleEngine = false;
    bool startOver = false;
    bool dropFrames = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// Tells an option that was given from one that was not, which the text alone cannot do: an empty
// string may be either. The pointers belong to the CLI::App in ParseCommandLine and are valid as
// long as it lives. That function initialises this struct by position, so a member added or moved
// here must be added or moved there at the same place.
struct GivenOptions {
    CLI::Option* view;
    CLI::Option* size;
    CLI::Option* detail;
    CLI::Option* constant;
    CLI::Option* threads;
    CLI::Option* kernel;
    CLI::Option* output;
    CLI::Option* probe;
    CLI::Option* samples;
    CLI::Option* movie;
    CLI::Option* to;
    CLI::Option* frames;
    CLI::Option* fps;
    CLI::Option* crf;
    CLI::Option* ease;
    CLI::Option* centre;
    CLI::Option* radius;
    CLI::Option* reference;
};

// Keeps empty fields, so callers can insist on an exact count: "1,,2" gives three fields and an
// empty text gives one empty field. The result is never an empty vector. The fields are views into
// the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t at = text.find(separator);
        // When no separator is left, `at` is npos and substr takes the whole remainder as the last
        // field.
        fields.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return fields;
        text.remove_prefix(at + 1);
    }
}

// The whole text must be a finite number as the configuration window reads one.
bool ReadStrictReal(std::string_view text, double& value) {
    // The empty text is refused first because front() needs a character.
    if (text.empty() || IsCSpace(text.front())) return false;
    RealPrefix prefix = ParseRealPrefix(text);
    // A prefix shorter than the text means something follows the number, as in "1.5x". The value
    // is stored on success alone, so a failed read leaves the caller's default in place.
    if (prefix.length != text.size() || !std::isfinite(prefix.value)) return false;
    value = prefix.value;
    return true;
}

// Decimal digits only, the whole text, within [low, high].
bool ReadStrictUnsigned(std::string_view text, std::uint64_t low, std::uint64_t high, std::uint64_t& value) {
    const char* end = text.data() + text.size();
    // from_chars takes no leading white space and no sign for an unsigned type, and reports a
    // number beyond 64 bits through ec. For "600x" it stops at the x, so ptr differs from end and
    // the text is refused. A number outside the range is still written to value, so callers must
    // look at the result before using it.
    std::from_chars_result result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && value >= low && value <= high;
}

// Needs exactly `count` fields and room for as many values. On failure the values before the bad
// field have already been written, so the array is meaningful only after true.
bool ReadReals(std::string_view text, std::size_t count, double* values) {
    std::vector<std::string_view> fields = Split(text, ',');
    if (fields.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!ReadStrictReal(fields[i], values[i])) return false;
    }
    return true;
}

bool ReadPair(std::string_view text, char separator, std::uint64_t low, std::uint64_t high,
              std::uint64_t& first, std::uint64_t& second) {
    // For "600x400" and 'x' the fields are "600" and "400". "600x400x2" splits into three and is
    // refused, and so is "600x", whose second field is empty. Both numbers share one range.
    std::vector<std::string_view> fields = Split(text, separator);
    return fields.size() == 2 && ReadStrictUnsigned(fields[0], low, high, first) &&
           ReadStrictUnsigned(fields[1], low, high, second);
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A whole-number option: its text read within [low, high] into value, or the problem with it.
// `expected` says what it takes, by default "a whole number from LOW to HIGH".
std::string ReadWholeNumber(const char* name, const std::string& text, std::uint64_t low, std::uint64_t high,
                            std::uint64_t& value, const std::string& expected = "") {
    // The empty string stands for success here and in the other Read functions, so value may be
    // used only when nothing was returned.
    if (ReadStrictUnsigned(text, low, high, value)) return "";
    const std::string what =
        expected.empty() ? "a whole number from " + std::to_string(low) + " to " + std::to_string(high) : expected;
    return std::string(name) + ": expected " + what + ", got " + Quoted(text);
}

// The escape kernels this processor runs, as "scalar, sse2, avx2".
std::string RunnableKernelNames() {
    std::string names;
    // A kernel can be built in and still not be supported by this processor, so the list is
    // filtered at run time.
    for (const EscapeKernel& kernel : BuiltEscapeKernels()) {
        if (!kernel.supported()) continue;
        if (!names.empty()) names += ", ";
        names += kernel.name;
    }
    return names;
}

// Reads every given option into the request; returns the first problem.
std::string ReadOptions(const OptionTexts& texts, const GivenOptions& given, RenderRequest& request) {
    // An option that was not given leaves the request's default alone. The numbers are converted
    // in 64 bits and narrowed only after the range check.
    PictureDescription& picture = request.picture;
    if (given.view->count() > 0) {
        double v[4];
        if (!ReadReals(texts.view, 4, v)) {
            return "--view: expected X1,X2,Y1,Y2 as four finite numbers, got " + Quoted(texts.view);
        }
        // Equal edges are refused too, since a view needs a width: "1,1,-1,1" fails here. NaN
        // cannot arrive, because ReadStrictReal takes finite numbers only.
        if (!(v[0] < v[1])) return "--view: X1 must be below X2";
        if (!(v[2] < v[3])) return "--view: Y1 must be below Y2";
        picture.bounds = {v[0], v[1], v[2], v[3]};
    }
    if (given.size->count() > 0) {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        if (!ReadPair(texts.size, 'x', 1, kMaxPictureSide, width, height)) {
            return "--size: expected WxH with each from 1 to " + std::to_string(kMaxPictureSide) + ", got " +
                   Quoted(texts.size);
        }
        request.picture.width = static_cast<std::uint32_t>(width);
        request.picture.height = static_cast<std::uint32_t>(height);
    }
    if (given.samples->count() > 0) {
        std::uint64_t samples = 0;
        std::string problem = ReadWholeNumber("--samples", texts.samples, 1, kMaxSamples, samples);
        if (!problem.empty()) return problem;
        request.samples = static_cast<std::uint32_t>(samples);
    }
    if (given.detail->count() > 0) {
        std::uint64_t detail = 0;
        // The full 32-bit range is accepted here, zero included. The lower limit of the deep mode
        // is applied later, in EscapeDeepRefusal, and only matters to views that need that mode.
        std::string problem =
            ReadWholeNumber("--detail", texts.detail, 0, std::numeric_limits<std::uint32_t>::max(), detail);
        if (!problem.empty()) return problem;
        picture.escape.detail = static_cast<std::uint32_t>(detail);
    }
    if (given.constant->count() > 0) {
        double c[2];
        if (!ReadReals(texts.constant, 2, c)) {
            return "--constant: expected RE,IM as two finite numbers, got " + Quoted(texts.constant);
        }
        picture.escape.constantReal = c[0];
        picture.escape.constantImag = c[1];
    }
    if (given.threads->count() > 0) {
        std::uint64_t threads = 0;
        std::string problem = ReadWholeNumber("--threads", texts.threads, 1, kMaxThreads, threads);
        if (!problem.empty()) return problem;
        request.threads = static_cast<std::uint32_t>(threads);
    }
    if (given.kernel->count() > 0) {
        // The lookup only validates the name; the request keeps the text.
        if (FindEscapeKernel(texts.kernel) == nullptr) {
            return "--kernel: expected one this processor runs (" + RunnableKernelNames() + "), got " +
                   Quoted(texts.kernel);
        }
        request.kernel = texts.kernel;
    }
    // Set whether or not the flag was given, because its absence has a meaning as well: each point
    // then supplies its own c.
    picture.escape.usePoint = !texts.julia;
    return "";
}

// The bounds of a centre and radius in doubles; false when they are not a view.
bool DoubleBoundsOf(double cx, double cy, double radius, std::uint32_t width, std::uint32_t height,
                    ViewBounds& bounds) {
    // The radius is half the height, and the width follows the aspect ratio. The product is taken
    // in double from left to right, so nothing is divided as an integer: radius 1 at 600x400 gives
    // 1 * 600 / 400 = 1.5.
    const double halfWidth = radius * width / height;
    // The bounds are written even when the result is false. The final comparisons catch a radius
    // too small to move the centre: with cx = 1 and a half width of 1e-20 both edges round to 1,
    // so x1 < x2 fails.
    bounds = {cx - halfWidth, cx + halfWidth, cy - radius, cy + radius};
    return radius > 0.0 && std::isfinite(bounds.x1) && std::isfinite(bounds.x2) && std::isfinite(bounds.y1) &&
           std::isfinite(bounds.y2) && bounds.x1 < bounds.x2 && bounds.y1 < bounds.y2;
}

double NearestDouble(std::string_view text) {
    double value = 0.0;
    // from_chars refuses a leading plus sign, which would otherwise leave the value at 0.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // The error code is ignored: a number too small for a double, such as "1e-400", ends as 0.0.
    // For a radius or a half width that loss would matter, but the callers pass centre parts here
    // and take the radius from its FloatExp.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// A decimal number as the deep mode reads one (ScanDecimal).
bool IsDecimalText(std::string_view text) {
    DecimalText parts;
    return ScanDecimal(text, parts);
}

// Declared ahead because DeepModeRefusal ends by asking it.
std::string EscapeDeepRefusal(const EscapeParams& escape);

// Why the deep mode may not make this request's picture, or empty where it may. A probe is the
// explorer's read-out and a movie's frames are the explorer's pictures, both in doubles; --double
// asks for that picture too. Constants beyond 2^32 (every point escapes at its first step) and
// details beyond the deep mode's memory go to the double engine as well. The text says why, where
// doubles cannot hold the view either.
// A movie starts on --view in doubles; its frames beyond them follow the end view (DeepMovieFrameRequest).
std::string DeepModeRefusal(const OptionTexts& texts, const GivenOptions& given, const EscapeParams& escape) {
    // The first reason that applies is the one reported. The probe and movie reasons exist only
    // here; ReadDeepView stores a separate refusal without them for the movie code, which judges
    // frames one at a time.
    if (texts.doubleEngine) return "--double: the view lies beyond double precision";
    if (given.probe->count() > 0) return "--probe: the view lies beyond double precision";
    if (given.movie->count() > 0) return "--movie: the view lies beyond double precision";
    return EscapeDeepRefusal(escape);
}

// What keeps the deep mode from these escape parameters, where the view is right for it.
std::string EscapeDeepRefusal(const EscapeParams& escape) {
    // Written as a negated "both below", so that a NaN part would be refused as well. The limit
    // itself is excluded: a part of exactly 4294967296 is refused.
    if (!(std::fabs(escape.constantReal) < 0x1p32 && std::fabs(escape.constantImag) < 0x1p32)) {
        return "--constant: beyond double precision each part must lie within 4294967296";
    }
    if (escape.detail > kDeepMaxDetail) {
        return "--detail: beyond double precision at most " + std::to_string(kDeepMaxDetail) + " iterations";
    }
    return "";
}

// The constant at the deep view's precision from the text it was given as: the configuration
// window's "d" exponents read as "e". Left to the settings' doubles where the text is no such
// decimal.
void SetConstantOfDeepView(const std::string& constantText, DeepView& view) {
    // A copy, because the exponent letters are changed in place: "1d-3" becomes "1e-3". The fields
    // split from it below point into this copy, so they must not be kept beyond this function.
    std::string text = constantText;
    for (char& ch : text) {
        if (ch == 'd' || ch == 'D') ch = 'e';
    }
    std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() == 2) SetDeepConstant(parts[0], parts[1], view);
}

// The view of --center and --radius: the double bounds where they serve, else a deep view.
std::string ReadCentreAndRadius(const std::string& centreText, const std::string& radiusText,
                                const std::string& deepRefusal, bool squaresOffsets, std::uint32_t width,
                                std::uint32_t height, RenderRequest& request) {
    // Ends in one of three ways: picture.bounds set in doubles, deep and deepView set with
    // picture.bounds left as they were, or a problem text. It sets deep to true but never to
    // false, so a caller reusing a request must clear the flag first. An empty deepRefusal means
    // that the deep mode is allowed.
    FloatExp r{};
    if (!FloatExpFromDecimal(radiusText, r)) {
        return "--radius: expected a decimal number above 0, got " + Quoted(radiusText);
    }
    // Judged by the binary exponent, before the radius is turned into a double for the bounds.
    if (r.e > 64) return "--radius: " + radiusText + " is too large";
    std::vector<std::string_view> parts = Split(centreText, ',');
    // Receives the converted parts only to test their range; its value is not used afterwards.
    FixedReal probe{};
    if (parts.size() != 2 || !IsDecimalText(parts[0]) || !IsDecimalText(parts[1])) {
        return "--center: expected RE,IM as two decimal numbers, got " + Quoted(centreText);
    }
    if (!FixedFromDecimal(parts[0], 2, probe) || !FixedFromDecimal(parts[1], 2, probe)) {
        return "--center: each part must lie within 2^62 (about 4.6e18), got " + Quoted(centreText);
    }
    ViewBounds bounds;
    // False when the doubles cannot hold the view at all, as for radius 1e-20 around 1, where the
    // edges coincide. Around 0 the same radius gives distinct edges, and DoubleResolves has to
    // decide.
    const bool valid =
        DoubleBoundsOf(NearestDouble(parts[0]), NearestDouble(parts[1]), FxToDouble(r), width, height, bounds);
    // Where the deep mode is allowed, doubles are used only if they resolve the pixels. Where it
    // is refused, any valid double bounds are taken, however coarse the picture gets, and the
    // refusal is reported only if there are none.
    if (valid && (!deepRefusal.empty() || DoubleResolves(bounds, width, height))) {
        request.picture.bounds = bounds;
        return "";
    }
    if (!deepRefusal.empty()) return deepRefusal;
    // The view is 2 * radius high, so radius / height is half the distance between pixels: radius
    // 1 at 400 rows gives 0.0025 for a step of 0.005. The division is done on the mantissa with
    // the exponent kept apart, so the quotient does not underflow as a double would.
    const FloatExp halfStep = FxNormal(r.m / height, r.e);
    // Squaring a number doubles its exponent. Where offsets are squared, the finest allowed
    // exponent is therefore halved, which is why the message names 1e-662 in place of 1e-1324.
    if (halfStep.e < (squaresOffsets ? kDeepFinestStepExponent / 2 : kDeepFinestStepExponent)) {
        return "--radius: " + Quoted(radiusText) + " is deeper than the deep mode reaches (radius / height " +
               (squaresOffsets ? "at least about 1e-662 with --julia or a constant)" : "at least about 1e-1324)");
    }
    // The picture.bounds are not touched on this path, so for a deep request the view is in
    // deepView and not there.
    request.deep = true;
    if (!DeepViewOfCentre(parts[0], parts[1], r, width, height, squaresOffsets, request.deepView)) {
        return "--center: expected RE,IM as two decimal numbers, got " + Quoted(centreText);
    }
    return "";
}

// The first step squares the offsets of pixels beside its critical point (0 for a Julia set,
// -1/2 for the Mandelbrot set shifted by a constant): the reference keeps twice the bits.
bool SquaresOffsets(const EscapeParams& escape) {
    // Looks at the double values of the constant, so ReadOptions must have stored them already.
    // The default constant 0,0 without --julia is the one case that gives false.
    return !escape.usePoint || escape.constantReal != 0.0 || escape.constantImag != 0.0;
}

// --reference: the orbit the pixels of a deep view follow, at that point rather than the centre.
std::string SetReferenceOfDeepView(const std::string& text, RenderRequest& request) {
    // Needs deepView to be filled in, so it runs after the view has been settled. A reference with
    // a view that doubles serve is reported instead of being ignored.
    if (!request.deep) return "--reference belongs to views beyond double precision, which the deep mode makes";
    const std::vector<std::string_view> parts = Split(text, ',');
    if (parts.size() != 2 || !IsDecimalText(parts[0]) || !IsDecimalText(parts[1]) ||
        !SetDeepReference(parts[0], parts[1], request.deepView)) {
        return "--reference: expected RE,IM as two decimal numbers within 2^62, got " + Quoted(text);
    }
    // Stored once the text has been accepted, so a request never carries a reference that was
    // refused.
    request.referenceText = text;
    return "";
}

// --center and --radius, or a --view too fine for doubles: the deep mode takes over where it may.
std::string ReadDeepView(const OptionTexts& texts, const GivenOptions& given, RenderRequest& request) {
    request.verbose = texts.verbose;
    request.doubleEngine = texts.doubleEngine;
    // A reference into the request, already filled by ReadOptions, as are the size and the samples
    // used below.
    const EscapeParams& escape = request.picture.escape;
    const bool centre = given.centre->count() > 0;
    const bool radius = given.radius->count() > 0;
    // The pixels to resolve are the samples': the picture at samples times the size.
    if (std::uint64_t{request.picture.width} * request.samples > 0xFFFFFFFFu ||
        std::uint64_t{request.picture.height} * request.samples > 0xFFFFFFFFu) {
        return "--samples: " + std::to_string(request.samples) + " x " + std::to_string(request.samples) +
               " samples of a picture this size would need more than 2^32 - 1 sub-pixels a side";
    }
    // These products fit in 32 bits because of the check above. A side of 2147483647 with 2
    // samples gives 4294967294 and passes; with 3 samples it is refused. From here on width and
    // height count sub-pixels, since those are what must be told apart.
    const std::uint32_t width = request.picture.width * request.samples;
    const std::uint32_t height = request.picture.height * request.samples;
    const std::string deepRefusal = DeepModeRefusal(texts, given, escape);
    // Leaves out the probe and movie reasons of DeepModeRefusal. ReadMovieEnd and
    // DeepMovieFrameRequest pass this text on, and with the movie reason in it no zoom could go
    // beyond doubles.
    request.deepRefusal = texts.doubleEngine ? "--double: the view lies beyond double precision"
                                             : EscapeDeepRefusal(escape);
    // The text keeps digits that the doubles in picture.escape have lost. A movie's deep frames
    // read the constant from it again.
    if (given.constant->count() > 0) request.constantText = texts.constant;
    // A movie's --center and --radius are its end view (ReadMovie).
    if (given.movie->count() > 0) return "";
    const bool squaresOffsets = SquaresOffsets(escape);
    if (!centre && !radius) {
        // A --view that doubles do not resolve is no error when the deep mode is refused: the
        // bounds are doubles already, so the request simply stays with the double engine.
        if (deepRefusal.empty() && !DoubleResolves(request.picture.bounds, width, height)) {
            request.deep = true;
            request.deepView = DeepViewOfBounds(request.picture.bounds, width, height, squaresOffsets);
        }
    } else {
        // Both flags are known not to be false together here, so unequal means that exactly one of
        // the two was given.
        if (centre != radius) return "--center and --radius go together";
        if (given.view->count() > 0) return "--view cannot be used with --center and --radius";
        std::string problem =
            ReadCentreAndRadius(texts.centre, texts.radius, deepRefusal, squaresOffsets, width, height, request);
        if (!problem.empty()) return problem;
        // Kept as given for both outcomes, deep or double, while picture.bounds or deepView hold
        // the view that is computed.
        request.centreText = texts.centre;
        request.radiusText = texts.radius;
    }
    if (given.reference->count() > 0) {
        std::string problem = SetReferenceOfDeepView(texts.reference, request);
        if (!problem.empty()) return problem;
    }
    // Must follow the creation of deepView, because the constant is written into it.
    if (request.deep && given.constant->count() > 0) SetConstantOfDeepView(texts.constant, request.deepView);
    return "";
}

// The view a movie ends on: --to in doubles, or --center and --radius, which are the same bounds
// where doubles resolve them and a deep end view beyond them.
std::string ReadMovieEnd(const OptionTexts& texts, const GivenOptions& given, RenderRequest& request) {
    const bool centre = given.centre->count() > 0;
    const bool radius = given.radius->count() > 0;
    if (given.to->count() > 0 && (centre || radius)) return "--to cannot be used with --center and --radius";
    if (centre || radius) {
        if (centre != radius) return "--center and --radius go together";
        // Works on a copy because ReadCentreAndRadius would overwrite picture.bounds, which hold
        // the view the movie starts on. Only the results that describe the end are copied back.
        RenderRequest end = request;
        // The sizes are in sub-pixels, as in ReadDeepView, which has already checked that the
        // products fit.
        std::string problem = ReadCentreAndRadius(texts.centre, texts.radius, request.deepRefusal,
                                                  SquaresOffsets(request.picture.escape), request.picture.width * request.samples,
                                                  request.picture.height * request.samples, end);
        if (!problem.empty()) return problem;
        if (!end.deep) {
            request.movieEnd = end.picture.bounds;
            return "";
        }
        // Both parts exist, since ReadCentreAndRadius has refused any centre that does not split
        // into exactly two.
        const std::vector<std::string_view> parts = Split(texts.centre, ',');
        request.deepMovie = true;
        request.movieEndView = {std::string(parts[0]), std::string(parts[1]), texts.radius};
        // The end is the deepest view of the zoom, and its precision is kept for the movie. This
        // and movieEndView must be set before the next line, because DeepZoomMovieOf reads them
        // from the request.
        request.movieFractionBits = DeepPrecisionBits(end.deepView);
        request.movieReference = DeepZoomReference(DeepZoomMovieOf(request));
        return "";
    }
    double v[4];
    if (given.to->count() == 0) {
        return "--movie needs --to X1,X2,Y1,Y2 or --center RE,IM with --radius R, the view the movie ends on";
    }
    if (!ReadReals(texts.to, 4, v)) return "--to: expected X1,X2,Y1,Y2 as four finite numbers, got " + Quoted(texts.to);
    if (!(v[0] < v[1])) return "--to: X1 must be below X2";
    if (!(v[2] < v[3])) return "--to: Y1 must be below Y2";
    request.movieEnd = {v[0], v[1], v[2], v[3]};
    return "";
}

// The end view, the frame count and the rate of a zoom movie.
std::string ReadMovie(const OptionTexts& texts, const GivenOptions& given, RenderRequest& request) {
    // The request is filled in as the options are read, so it is complete only if the returned
    // problem is empty.
    request.action = RenderAction::Movie;
    request.movieFolder = texts.movie;
    request.startOver = texts.startOver;
    request.dropFrames = texts.dropFrames;
    if (texts.movie.empty()) return "--movie: expected a folder name";
    // Comes before the checks at the end of this function, which need the end view together with
    // the frame count and the easing.
    std::string problem = ReadMovieEnd(texts, given, request);
    if (!problem.empty()) return problem;
    std::uint64_t frames = 0;
    if (given.frames->count() == 0) return "--movie needs --frames N, the number of frames";
    problem = ReadWholeNumber("--frames", texts.frames, 2, kMaxFrames, frames);
    if (!problem.empty()) return problem;
    request.frames = static_cast<std::uint32_t>(frames);
    if (given.fps->count() > 0) {
        double fps = 0.0;
        // Both limits are included. The lower one is tested in negated form, so a value that does
        // not compare would be refused too.
        if (!ReadStrictReal(texts.fps, fps) || !(fps >= kMinFramesPerSecond) || fps > kMaxFramesPerSecond) {
            return "--fps: expected frames per second from 0.001 to 1000, got " + Quoted(texts.fps);
        }
        request.framesPerSecond = fps;
    }
    if (given.crf->count() > 0) {
        std::uint64_t crf = 0;
        problem = ReadWholeNumber("--crf", texts.crf, 0, 51, crf,
                                  "the encoder's quality, a whole number from 0 (lossless) to 51");
        if (!problem.empty()) return problem;
        request.crf = static_cast<int>(crf);
    }
    if (given.ease->count() > 0) {
        double ease = 0.0;
        // The share applies at both ends, so 0.5 already covers the whole movie and more would
        // overlap. With 300 frames, 0.1 eases the first 30 and the last 30.
        if (!ReadStrictReal(texts.ease, ease) || !(ease > 0.0) || ease > 0.5) {
            return "--ease: expected the share of the frames at each end, above 0 and at most 0.5, got " +
                   Quoted(texts.ease);
        }
        request.ease = ease;
    }
    // Frames are PNG files whatever else was given. CheckCombination reads this format when it
    // checks the picture size.
    request.format = PictureFormat::Png;
    if (request.deepMovie) {
        // The movie is built again from the request, now that the frame count and the easing are
        // in it.
        problem = DeepZoomProblem(DeepZoomMovieOf(request));
        return problem.empty() ? "" : "--radius: " + problem;
    }
    const ZoomMovie movie{request.picture.bounds, request.movieEnd, request.frames, request.ease};
    problem = ZoomMovieProblem(movie);
    // The prefix names the option that supplied the end view. PlacedProblem relies on a problem
    // beginning with its option name to find the line of a --from file.
    return problem.empty() ? "" : (given.to->count() > 0 ? "--to: " : "--radius: ") + problem;
}

// What is asked for: a picture file, a probe or a movie, one of them.
std::string ReadAction(const OptionTexts& texts, const GivenOptions& given, RenderRequest& request) {
    const bool render = given.output->count() > 0;
    const bool probe = given.probe->count() > 0;
    const bool movie = given.movie->count() > 0;
    // The three flags add up as integers, so the sum is the number of actions asked for: 0 and
    // more than 1 get different messages, and exactly 1 goes on.
    if (render + probe + movie != 1) {
        return render + probe + movie == 0 ? "give -o FILE.bmp|FILE.png, --probe X,Y or --movie FOLDER"
                                           : "-o, --probe and --movie cannot be used together";
    }
    if (!movie) {
        // Without a movie these options would have no effect, so the first one given is reported,
        // for example "--fps belongs to --movie".
        for (CLI::Option* option : {given.to, given.frames, given.fps, given.crf, given.ease}) {
            if (option->count() > 0) return option->get_name() + " belongs to --movie";
        }
        if (texts.startOver) return "--start-over belongs to --movie";
        if (texts.dropFrames) return "--drop-frames belongs to --movie";
    }
    if (movie && given.reference->count() > 0) return "--reference: a movie's deep frames follow its own reference";
    if (movie) return ReadMovie(texts, given, request);
    if (render) {
        request.action = RenderAction::Render;
        request.outputPath = texts.output;
        // Fills in request.format as well as judging the name, and the size check later depends on
        // that format.
        if (!PictureFormatOfName(texts.output, request.format)) {
            return "-o: the file name must end in .bmp or .png, got " + Quoted(texts.output);
        }
        return "";
    }
    request.action = RenderAction::Probe;
    std::uint64_t x = 0;
    std::uint64_t y = 0;
    // This is only the 16-bit range. Whether the point lies inside the picture is checked in
    // CheckCombination.
    if (!ReadPair(texts.probe, ',', 0, 65535, x, y)) {
        return "--probe: expected X,Y with each from 0 to 65535, got " + Quoted(texts.probe);
    }
    request.probeX = static_cast<std::uint16_t>(x);
    request.probeY = static_cast<std::uint16_t>(y);
    return "";
}

// Checks that need the size and the action together.
std::string CheckCombination(const RenderRequest& request) {
    const PictureDescription& picture = request.picture;
    // The window limit is tested before the coordinates, so an oversized picture is reported as
    // such even if the point would lie inside it.
    if (request.action == RenderAction::Probe &&
        (request.picture.width > kMaxWindowSide || request.picture.height > kMaxWindowSide)) {
        return "--probe: the window is at most 65535x65535, got --size " + std::to_string(request.picture.width) + "x" +
               std::to_string(request.picture.height);
    }
    if (request.action == RenderAction::Probe &&
        (request.probeX >= picture.width || request.probeY >= picture.height)) {
        return "--probe: " + std::to_string(request.probeX) + "," + std::to_string(request.probeY) +
               " lies outside the " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
               " picture";
    }
    if (request.action == RenderAction::Render || request.action == RenderAction::Movie) {
        // Checks the size of the file that is written, not the sampled size: the samples are
        // averaged into its pixels.
        return PictureSizeProblem(request.format, request.picture.width, request.picture.height);
    }
    return "";
}

// The command line with the options of the --from file that it does not give itself: a view given
// on the command line, as --view or as --center and --radius, replaces the stored one. Each
// option taken from the file is added as --NAME=VALUE, so that no value reads as an option.
std::vector<std::string> WithStoredOptions(const CLI::App& app, int argc, const char* const* argv,
                                           const std::vector<StoredOption>& stored, std::vector<StoredOption>& used) {
    // Keeps the program name at index 0; the caller leaves it out for the second parse.
    std::vector<std::string> arguments(argv, argv + argc);
    // The counts are those of the first parse, so they describe the command line alone. CLI11
    // throws for a name it does not know, so a stored option must be one that ParseCommandLine
    // registers.
    const auto given = [&](const char* name) { return app.get_option(name)->count() > 0; };
    const bool viewGiven = given("--view");
    const bool centreGiven = given("--center") || given("--radius");
    for (const StoredOption& option : stored) {
        // The command line wins. It also has to be skipped because an option occurring twice is an
        // error under the app's policy.
        if (given(option.name.c_str())) continue;
        if (option.name == "--view" && centreGiven) continue;
        // Views are replaced as a whole. If the file holds --center, --radius and --size and the
        // line gives --view, then only --size is taken over; mixing the two forms would be refused
        // by ReadDeepView.
        if ((option.name == "--center" || option.name == "--radius") && viewGiven) continue;
        // The reference belongs to the stored view.
        if (option.name == "--reference" && (viewGiven || centreGiven)) continue;
        arguments.push_back(option.flag ? option.name : option.name + "=" + option.value);
        // Lists just the options that were really added, so a problem with an option typed on the
        // command line is not blamed on the file.
        used.push_back(option);
    }
    return arguments;
}

// A problem with an option that came from the --from file names the file and the line.
std::string PlacedProblem(const std::string& problem, const std::string& path, const std::vector<StoredOption>& used) {
    for (const StoredOption& option : used) {
        const std::size_t n = option.name.size();
        // The character after the name must be a colon or a space, as in "--crf: expected" or
        // "--center and --radius go together", so a name that merely begins a longer one does not
        // match. The size test comes before problem[n] is read.
        if (problem.compare(0, n, option.name) == 0 && problem.size() > n && (problem[n] == ':' || problem[n] == ' ')) {
            return "--from: '" + path + "' line " + std::to_string(option.line) + ": " + problem;
        }
    }
    return problem;
}

// CLI11's messages, on one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        // Each line break character becomes a space of its own, so a "\r\n" inside the text leaves
        // two spaces. Those at the end are removed below.
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

// A malformed line is reported through parsed.problem, not by an exception. The request should be
// used only when that text is empty, since an early failure leaves it partly filled.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;

    // Declared before the app, which keeps references to these members and writes to them while
    // parsing.
    OptionTexts texts;
    CLI::App app("Renders the explorer's picture of a view, or its read-out of one pixel.", "quorrals-render");
    // Without arguments this removes CLI11's own help flag, which would end the parse by throwing.
    // Help is then an ordinary flag, handled below.
    app.set_help_flag();
    // Defaults apply to options created afterwards, so this must stand before the add_option
    // calls. An option given twice becomes an error instead of one value silently winning.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::Throw);
    GivenOptions given{
        app.add_option("--view", texts.view)->type_name("X1,X2,Y1,Y2"),
        app.add_option("--size", texts.size)->type_name("WxH"),
        app.add_option("--detail", texts.detail)->type_name("N"),
        app.add_option("--constant", texts.constant)->type_name("RE,IM"),
        app.add_option("--threads", texts.threads)->type_name("N"),
        app.add_option("--kernel", texts.kernel)->type_name("NAME"),
        app.add_option("-o", texts.output)->type_name("FILE"),
        app.add_option("--probe", texts.probe)->type_name("X,Y"),
        app.add_option("--samples", texts.samples)->type_name("N"),
        app.add_option("--movie", texts.movie)->type_name("FOLDER"),
        app.add_option("--to", texts.to)->type_name("X1,X2,Y1,Y2"),
        app.add_option("--frames", texts.frames)->type_name("N"),
        app.add_option("--fps", texts.fps)->type_name("RATE"),
        app.add_option("--crf", texts.crf)->type_name("N"),
        app.add_option("--ease", texts.ease)->type_name("SHARE"),
        app.add_option("--center", texts.centre)->type_name("RE,IM"),
        app.add_option("--radius", texts.radius)->type_name("R"),
        app.add_option("--reference", texts.reference)->type_name("RE,IM"),
    };
    app.add_flag("--julia", texts.julia);
    app.add_flag("--double", texts.doubleEngine);
    app.add_flag("--start-over", texts.startOver);
    app.add_flag("--drop-frames", texts.dropFrames);
    app.add_flag("--verbose", texts.verbose);
    app.add_flag("-h,--help", texts.help);
    app.add_flag("--version", texts.version);
    app.add_option("--from", texts.from)->type_name("FILE");

    // CLI11 reports a malformed command line only by throwing.
    std::vector<StoredOption> used;
    try {
        app.parse(argc, argv);
        // Help and version do not read the file, so they work even when it cannot be read.
        if (!texts.help && !texts.version && app.get_option("--from")->count() > 0) {
            std::vector<StoredOption> stored;
            parsed.problem = ReadStoredOptions(texts.from, stored);
            if (!parsed.problem.empty()) {
                parsed.problem = OneLine("--from: " + parsed.problem);
                return parsed;
            }
            std::vector<std::string> arguments = WithStoredOptions(app, argc, argv, stored, used);
            // CLI11's vector form of parse expects the arguments last to first and without the
            // program name. {prog, -o, a.png, --size=9x9} becomes {--size=9x9, a.png, -o}: rend()
            // - 1 stops just before the program name. That element exists, since --from was found
            // on the line.
            std::vector<std::string> reversed(arguments.rbegin(), arguments.rend() - 1);
            // Parses the full list, not just the additions, because a new parse clears the counts
            // of the first. The pointers in `given` remain valid and show the merged result.
            app.parse(std::move(reversed));
        }
    } catch (const CLI::ParseError& error) {
        parsed.problem = OneLine(error.what());
        return parsed;
    }
    if (texts.help || texts.version) {
        // Returns before any value is read, so --help works beside a bad --size. Help wins if both
        // flags are given.
        parsed.request.action = texts.help ? RenderAction::Help : RenderAction::Version;
        return parsed;
    }
    parsed.problem = ReadOptions(texts, given, parsed.request);
    // Must run before ReadAction: the movie code uses the deepRefusal set here and relies on the
    // checked sampled size.
    if (parsed.problem.empty()) parsed.problem = ReadDeepView(texts, given, parsed.request);
    if (parsed.problem.empty()) parsed.problem = ReadAction(texts, given, parsed.request);
    if (parsed.problem.empty()) parsed.problem = CheckCombination(parsed.request);
    if (!parsed.problem.empty()) parsed.problem = PlacedProblem(parsed.problem, texts.from, used);
    // An argument quoted in the problem may hold line breaks of its own.
    parsed.problem = OneLine(parsed.problem);
    return parsed;
}

ExplorerSettings ProbeWindowOf(const RenderRequest& request) {
    ExplorerSettings settings;
    settings.engine = RenderEngine::Gdi;
    // Sides above 65535 are clamped rather than wrapped by the cast: 70000 becomes 65535, not
    // 4464. A probe that passed CheckCombination is never changed by this.
    const auto side = [](std::uint32_t n) { return static_cast<std::uint16_t>(n < kMaxWindowSide ? n : kMaxWindowSide); };
    settings.width = side(request.picture.width);
    settings.height = side(request.picture.height);
    settings.bounds = request.picture.bounds;
    settings.detail = request.picture.escape.detail;
    settings.usePoint = request.picture.escape.usePoint;
    settings.constantReal = request.picture.escape.constantReal;
    settings.constantImag = request.picture.escape.constantImag;
    return settings;
}

// A plain copy of fields, so the result is only as complete as the request: the end view and the
// precision must have been set by ReadMovieEnd.
DeepZoomMovie DeepZoomMovieOf(const RenderRequest& request) {
    DeepZoomMovie movie;
    movie.start = request.picture.bounds;
    movie.endRe = request.movieEndView.re;
    movie.endIm = request.movieEndView.im;
    movie.endRadius = request.movieEndView.radius;
    movie.frames = request.frames;
    // Counted in sub-pixels, so 400 rows with 2 samples give 800. ReadDeepView has checked that
    // the product fits in 32 bits.
    movie.height = request.picture.height * request.samples;
    movie.fractionBits = request.movieFractionBits;
    movie.ease = request.ease;
    return movie;
}

// Makes frame n as a still of its own centre and radius, so it may come out double or deep
// according to its depth. The frame inherits the size, samples, kernel and the rest from the
// movie. For a deep frame picture.bounds still hold the movie's start view, and deepView is the
// one that counts.
std::string DeepMovieFrameRequest(const RenderRequest& movie, std::uint32_t n, RenderRequest& frame) {
    const CentreAndRadius view = DeepZoomFrame(DeepZoomMovieOf(movie), n);
    frame = movie;
    frame.action = RenderAction::Render;
    // Cleared because ReadCentreAndRadius only ever turns the flag on.
    frame.deep = false;
    std::string problem = ReadCentreAndRadius(view.re + "," + view.im, view.radius, movie.deepRefusal,
                                              SquaresOffsets(movie.picture.escape), movie.picture.width * movie.samples,
                                              movie.picture.height * movie.samples, frame);
    // Every deep frame follows the orbit of the zoom's fixed point, as a still naming it does.
    if (problem.empty() && frame.deep) problem = SetReferenceOfDeepView(movie.movieReference, frame);
    // The constant goes into the deep view that was just made for this frame, so it has to be set
    // again for each deep frame.
    if (problem.empty() && frame.deep && !movie.constantText.empty()) {
        SetConstantOfDeepView(movie.constantText, frame.deepView);
    }
    // Set whatever the outcome, so the caller can name the frame's view even when there is a
    // problem.
    frame.centreText = view.re + "," + view.im;
    frame.radiusText = view.radius;
    return problem;
}

// The counterpart for movies whose end view is held in doubles: the frame is described by its
// bounds alone, and the deep mode is not entered.
RenderRequest ZoomMovieFrameRequest(const RenderRequest& movie, std::uint32_t n) {
    RenderRequest frame = movie;
    frame.action = RenderAction::Render;
    frame.deep = false;
    frame.picture.bounds = ZoomMovieFrame({movie.picture.bounds, movie.movieEnd, movie.frames, movie.ease}, n);
    // A leftover centre or radius text would describe another view than the bounds just set.
    frame.centreText.clear();
    frame.radiusText.clear();
    if (!DoubleResolves(frame.picture.bounds, movie.picture.width * movie.samples, movie.picture.height * movie.samples)) {
        // A still with these bounds would otherwise be handed to the deep mode by ReadDeepView.
        // With the flag set, the options of the frame describe the same double precision picture.
        frame.doubleEngine = true;
    }
    return frame;
}

std::string VersionNumber() { return QUORRALS_VERSION_TEXT; }

std::string VersionLine() { return "quorrals-render " + VersionNumber(); }

// Put together at run time, because the kernel names depend on the processor and the iteration
// limit on a constant. The literals join across the #if, so each branch must end its line in a way
// that fits the text following #endif.
std::string UsageText() {
    return "Usage:\n"
           "  quorrals-render [options] -o FILE.bmp|FILE.png   render the picture; a PNG file stores the options\n"
           "                                                   that make it again (--from reads them back)\n"
           "  quorrals-render [options] --probe X,Y            print what the configuration window shows for the\n"
           "                                                   mouse at client pixel (X, Y) of a window of that size\n"
           "  quorrals-render [options] --movie FOLDER --to X1,X2,Y1,Y2 --frames N [--fps RATE] [--start-over]\n"
           "                                                   a zoom from --view to --to: FOLDER/frame-000001.png ...,\n"
#if defined(_WIN32)
           "                                                   the frames only (this build makes no video); a run that\n"
#else
           "                                                   and FOLDER/movie.mp4 when ffmpeg is installed; a run that\n"
#endif
           "                                                   stopped goes on where it stopped (default 30 frames/s,\n"
           "                                                   0.001 to 1000); --start-over clears a folder that holds\n"
           "                                                   another movie; --crf N the video's quality, 0 to 51\n"
           "                                                   (lower is better; the encoder's default 23);\n"
           "                                                   --ease SHARE eases the zoom in and out over that share\n"
           "                                                   of the frames at each end (0.1, say);\n"
           "                                                   --drop-frames removes the frames once the video is\n"
           "                                                   made; a finished movie is not made again\n"
           "  quorrals-render [options] --movie FOLDER --center RE,IM --radius R --frames N ...\n"
           "                                                   a zoom from --view to the view of --center and\n"
           "                                                   --radius, at any depth the deep mode reaches; each\n"
           "                                                   frame is the still of its own centre and radius,\n"
           "                                                   which --verbose prints\n"
           "Options:\n"
           "  --view X1,X2,Y1,Y2   region of the plane (default -2,1,-1,1)\n"
           "  --center RE,IM       centre of the view as decimal numbers of any length, with --radius\n"
           "  --radius R           half the height of the view in the plane (decimal, down to about\n"
           "                       1e-1324 x height, 1e-662 x height with --julia or a constant); the width\n"
           "                       follows the picture's aspect ratio\n"
           "  --size WxH           picture size, 1 to 2147483647 each; a BMP file holds at most 4 GiB\n"
           "                       (default 600x400)\n"
           "  --samples N          each pixel the average of N x N points inside it, 1 to 16 (default 1)\n"
           "  --detail N           iteration limit, 0 to 4294967295 (default 200)\n"
           "  --constant RE,IM     the constant C (default 0,0)\n"
           "  --julia              c is the constant alone; without it every point supplies its own c\n"
           "  --threads N          worker threads (default: all processors); the picture is the same for every N\n"
           "  --kernel NAME        escape loop: " + RunnableKernelNames() + " (default here: " + ActiveKernelName() +
           "); the picture is the same for each\n"
           "  --reference RE,IM    beyond double precision, the point whose orbit the pixels follow (default\n"
           "                       the centre), read to all its digits\n"
           "  --double             compute in double precision whatever the view: bit for bit the explorer's\n"
           "                       picture, also where its pixels turn to blocks\n"
           "  --from FILE          start from the options stored in a PNG picture of this program, or in a\n"
           "                       location file of the same lines (--view ..., --size ..., one a line);\n"
           "                       options on the command line replace the stored ones\n"
           "  --verbose            report the mode on stderr: double, or deep with its precision\n"
           "  --version            print the version\n"
           "  -h, --help           usage\n"
           "Pictures of views too fine for double precision, where a pixel spans less than 2^-40 times the\n"
           "largest coordinate of the view (or less than 2^-39), are computed by perturbation of a reference\n"
           "orbit at the centre, at -log2(pixel) + 64 bits (twice that with --julia or a constant), with the\n"
           "constant read to that precision from its decimal text. The double engine makes them instead with\n"
           "--double, beyond " + std::to_string(kDeepMaxDetail) + " iterations and for constants beyond 2^32; probes and\n"
           "the frames of movies to --to are always the explorer's. --kernel also picks the deep pixel loop.\n";
}

}  // namespace quorrals

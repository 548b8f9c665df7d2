/*
 * Checks how a zoom movie's frames are placed, how a run makes and encodes them, how samples are
 * averaged into pixels and how the time left is estimated. ZoomMovieFrame turns a movie and a
 * frame number into view bounds; the tests compare these with the start and end views, with a
 * closed formula and with a calculation in long double. The run tests pass in lambdas for
 * ownership, rendering, progress and encoding, and record the calls in local vectors. The
 * rendering and encoding lambdas return an empty text for success. Frame numbers count from 0,
 * while file names count from 1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <cstdint>
#include <vector>

#include "renderer/movie/movie_run.h"
#include "renderer/movie/movie_time_left.h"
#include "picture/supersample.h"
#include "renderer/movie/zoom_movie.h"

namespace quorrals {

namespace {

TEST(ZoomMovie, FirstFrameIsTheStartAndLastTheEnd) {
    const ZoomMovie movie{{-2.0, 1.0, -1.0, 1.0}, {-0.7460, -0.7425, 0.1305, 0.13283}, 300};
    ASSERT_EQ(ZoomMovieProblem(movie), "");
    const ViewBounds first = ZoomMovieFrame(movie, 0);
    // Frame 0 has to be the start view exactly, with no rounding from the zoom formula; the last
    // frame is held to a billionth of its width.
    EXPECT_EQ(first.x1, -2.0);
    EXPECT_EQ(first.x2, 1.0);
    EXPECT_EQ(first.y1, -1.0);
    EXPECT_EQ(first.y2, 1.0);
    // The last frame has the end's width and centre, and the start's aspect ratio.
    const ViewBounds last = ZoomMovieFrame(movie, 299);
    const double width = 0.0035;
    EXPECT_NEAR(last.x1, -0.7460, width * 1e-9);
    EXPECT_NEAR(last.x2, -0.7425, width * 1e-9);
    EXPECT_NEAR((last.y1 + last.y2) / 2.0, (0.1305 + 0.13283) / 2.0, width * 1e-9);
    // The end view given is 0.0035 by 0.00233, slightly flatter than 3 to 2, so the last frame's
    // height is remade as 0.0035 * 2 / 3 about the same centre.
    EXPECT_NEAR((last.y2 - last.y1) / (last.x2 - last.x1), 2.0 / 3.0, 1e-9);
}

TEST(ZoomMovie, EveryFrameShrinksByTheSameFactorAboutOnePoint) {
    const ZoomMovie movie{{-2.0, 1.0, -1.0, 1.0}, {-0.75, -0.74, 0.1, 0.11}, 50};
    double previousWidth = 3.0;
    // Fifty frames have 49 steps between them, so the factor is the 49th root of 1/300, about
    // 0.89.
    const double q = FrameFactor(0.01 / 3.0, 49);
    for (std::uint32_t n = 1; n < 50; ++n) {
        const ViewBounds frame = ZoomMovieFrame(movie, n);
        const double width = frame.x2 - frame.x1;
        EXPECT_NEAR(width / previousWidth, q, 1e-12) << "frame " << n;
        EXPECT_LT(frame.x1, frame.x2);
        EXPECT_LT(frame.y1, frame.y2);
        previousWidth = width;
    }
}

TEST(ZoomMovie, ZoomingOutWorksToo) {
    // The end is 300 times as wide as the start, so the factor per frame is above 1.
    const ZoomMovie movie{{-0.75, -0.74, 0.1, 0.11}, {-2.0, 1.0, -1.5, 1.5}, 10};
    ASSERT_EQ(ZoomMovieProblem(movie), "");
    const ViewBounds last = ZoomMovieFrame(movie, 9);
    EXPECT_NEAR(last.x1, -2.0, 1e-12);
    EXPECT_NEAR(last.x2, 1.0, 1e-12);
}

TEST(ZoomMovie, FactorAndPowerAreExactWhereTheyCanBe) {
    EXPECT_EQ(PowerOf(0.5, 10), 1.0 / 1024.0);
    EXPECT_EQ(PowerOf(3.0, 0), 1.0);
    EXPECT_EQ(FrameFactor(1.0 / 1024.0, 10), 0.5);
    EXPECT_EQ(FrameFactor(4.0, 2), 2.0);
    // A rounding error in q grows about 1799-fold in the power. Rounding q to a double alone costs
    // about 1e-13 that way, which leaves little room below the 1e-12 allowed.
    const double q = FrameFactor(1e-12, 1799);
    EXPECT_NEAR(PowerOf(q, 1799) / 1e-12, 1.0, 1e-12);
}

TEST(ZoomMovie, ProblemsAreNamed) {
    // The first movie goes nowhere. The second does not either: its end has the same width and
    // centre, and its height would be remade to the start's aspect ratio. The third has a single
    // frame, which cannot be both start and end.
    EXPECT_NE(ZoomMovieProblem({{-2, 1, -1, 1}, {-2, 1, -1, 1}, 10}), "");
    EXPECT_NE(ZoomMovieProblem({{-2, 1, -1, 1}, {-2, 1, -3, 3}, 10}), "");
    EXPECT_NE(ZoomMovieProblem({{-2, 1, -1, 1}, {-1, 0, -1, 1}, 1}), "");
}

// The closed formula of the steady zoom, as the frames were made before views of nearly equal
// widths glided: stored movies resume on these bits.
ViewBounds SteadyFrame(const ZoomMovie& movie, std::uint32_t n) {
    // Works only where the widths differ, since both fixed-point coordinates divide by 1 - ratio.
    // The order of the operations matters as much as the algebra: regrouping a term can change the
    // last bit and fail the exact comparison below.
    const ViewBounds& s = movie.start;
    const ViewBounds& e = movie.end;
    const double ratio = (e.x2 - e.x1) / (s.x2 - s.x1);
    const double halfHeight = (s.y2 - s.y1) * ratio / 2.0;
    const double ey1 = e.y1 + (e.y2 - e.y1) / 2.0 - halfHeight;
    // The point that stays put solves px + (s.x1 - px) * ratio = e.x1. For a start of -2 to 1 and
    // an end of -1 to 0 the ratio is 1/3 and px = (-1 + 2/3) / (2/3) = -0.5, the shared centre.
    const double px = (e.x1 - ratio * s.x1) / (1.0 - ratio);
    const double py = (ey1 - ratio * s.y1) / (1.0 - ratio);
    const double f = PowerOf(FrameFactor(ratio, movie.frames - 1), n);
    return {px + (s.x1 - px) * f, px + (s.x2 - px) * f, py + (s.y1 - py) * f, py + (s.y2 - py) * f};
}

TEST(ZoomMovie, ZoomsKeepTheirFramesBitForBit) {
    const ZoomMovie movies[] = {
        {{-2.0, 1.0, -1.0, 1.0}, {-0.7460, -0.7425, 0.1305, 0.13283}, 900},
        {{-2.0, 1.0, -1.0, 1.0}, {-0.7436447, -0.7436437, 0.1318252, 0.13182587}, 300},
        {{-0.75, -0.74, 0.1, 0.11}, {-2.0, 1.0, -1.5, 1.5}, 10},
        {{-2.0, 1.0, -1.0, 1.0}, {-1.99, 1.0, -1.0, 1.0}, 40},
    };
    for (const ZoomMovie& movie : movies) {
        // Starts at 1 because at frame 0 the formula gives px + (s.x1 - px), which may differ from
        // s.x1 by a rounding.
        for (std::uint32_t n = 1; n < movie.frames; ++n) {
            const ViewBounds a = ZoomMovieFrame(movie, n);
            const ViewBounds b = SteadyFrame(movie, n);
            ASSERT_TRUE(a.x1 == b.x1 && a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2) << movie.end.x1 << " frame " << n;
        }
    }
}

// Where the widths nearly agree the frames glide from the start to the end view, the last one
// exactly the end view (its height made the start's aspect ratio where it is not already), every
// frame closer to it than the one before.
TEST(ZoomMovie, ViewsOfNearlyEqualWidthGlideOntoTheEndView) {
    // The first end view is wider than its start by one step of a double, the second by about
    // 1e-13, and the third is a pure shift, where the steady formula would divide by zero. The
    // fourth view spans only some 540 steps of a double near 0.3, so widths meant to be equal can
    // come out different.
    const struct {
        ZoomMovie movie;
        bool sameAspect;
    } cases[] = {
        {{{-2.0, 1.0, -1.0, 1.0}, {-1.5, 1.5000000000000004, -1.0, 1.0}, 5}, true},
        {{{-2.0, 1.0, -1.0, 1.0}, {-1.5, 1.5000000000001, -1.0, 1.0}, 5}, false},
        {{{-2.0, 1.0, -1.0, 1.0}, {-1.0, 2.0, -0.5, 1.5}, 7}, true},
        {{{0.3, 0.30000000000003, 0.01, 0.03}, {0.3000000000001, 0.30000000000013, 0.01, 0.03}, 4}, false},
    };
    for (const auto& c : cases) {
        const ZoomMovie& movie = c.movie;
        ASSERT_EQ(ZoomMovieProblem(movie), "") << movie.end.x2;
        const ViewBounds last = ZoomMovieFrame(movie, movie.frames - 1);
        EXPECT_EQ(last.x1, movie.end.x1);
        EXPECT_EQ(last.x2, movie.end.x2);
        // The end's width at the start's aspect ratio. Where the given end view already has that
        // shape, its y bounds must come back untouched; otherwise only the height changes, and the
        // sum of the bounds, twice the centre, stays.
        const double height = (movie.start.y2 - movie.start.y1) * (movie.end.x2 - movie.end.x1) /
                              (movie.start.x2 - movie.start.x1);
        if (c.sameAspect) {
            EXPECT_EQ(last.y1, movie.end.y1);
            EXPECT_EQ(last.y2, movie.end.y2);
        } else {
            EXPECT_NEAR(last.y2 - last.y1, height, height * 1e-15);
            EXPECT_NEAR(last.y1 + last.y2, movie.end.y1 + movie.end.y2, height * 1e-15);
        }
        double distance = INFINITY;
        for (std::uint32_t n = 1; n < movie.frames; ++n) {
            const ViewBounds frame = ZoomMovieFrame(movie, n);
            const double now = std::fabs(frame.x1 - last.x1) + std::fabs(frame.y1 - last.y1);
            // Distance is measured at the corner x1, y1. Each frame must be strictly closer than
            // the one before, except that frames already lying on the end view may repeat it.
            EXPECT_TRUE(now < distance || now == 0.0) << movie.end.x2 << " frame " << n;
            EXPECT_LT(frame.x1, frame.x2);
            distance = now;
        }
    }
}

TEST(ZoomMovie, EasedProgressRisesAndFallsEvenly) {
    for (double ease : {0.05, 0.1, 0.25, 0.5}) {
        EXPECT_EQ(EasedProgress(0.0, ease), 0.0);
        EXPECT_NEAR(EasedProgress(1.0, ease), 1.0, 1e-15);
        EXPECT_NEAR(EasedProgress(0.5, ease), 0.5, 1e-15);
        double before = 0.0;
        for (int k = 1; k <= 1000; ++k) {
            // A step of 1/1000 in time makes the gain times 1000 the mean speed over that step.
            // Ramping evenly up to a speed v and down again, over a share ease at both ends,
            // covers v * (1 - ease). That must be 1, so an ease of 0.25 allows a speed of 4/3.
            const double now = EasedProgress(k / 1000.0, ease);
            EXPECT_GE(now, before) << ease << " at " << k;
            // The speed never passes that of the middle, 1 / (1 - ease).
            EXPECT_LE((now - before) * 1000.0, 1.0 / (1.0 - ease) + 1e-9) << ease << " at " << k;
            before = now;
        }
        // Symmetric about the middle, and slow at both ends.
        EXPECT_NEAR(EasedProgress(0.02, ease), 1.0 - EasedProgress(0.98, ease), 1e-15);
        // Slower than an even pace, which would have covered 0.01 by then.
        EXPECT_LT(EasedProgress(0.01, ease), 0.01);
    }
}

// An eased zoom starts and ends on its views, about the same fixed point, shrinking every frame,
// by less at the ends than in the middle.
TEST(ZoomMovie, AnEasedZoomStartsAndEndsSlowly) {
    // The fourth value is the ease; movies written without it have steady steps.
    ZoomMovie movie{{-2.0, 1.0, -1.0, 1.0}, {-0.7460, -0.7425, 0.1305, 0.13283}, 120, 0.2};
    ASSERT_EQ(ZoomMovieProblem(movie), "");
    const ViewBounds first = ZoomMovieFrame(movie, 0);
    EXPECT_EQ(first.x1, -2.0);
    const ViewBounds last = ZoomMovieFrame(movie, 119);
    EXPECT_NEAR(last.x1, -0.7460, 0.0035 * 1e-9);
    EXPECT_NEAR(last.x2, -0.7425, 0.0035 * 1e-9);
    std::vector<double> ratios;
    double width = 3.0;
    for (std::uint32_t n = 1; n < 120; ++n) {
        const ViewBounds frame = ZoomMovieFrame(movie, n);
        const double now = frame.x2 - frame.x1;
        // Width over the previous width: the closer to 1, the slower the zoom. With 119 ratios,
        // index 60 lies about the middle, so both ends must have larger ratios than it.
        ratios.push_back(now / width);
        EXPECT_LE(now, width) << n;
        width = now;
    }
    EXPECT_GT(ratios.front(), ratios[60]);
    EXPECT_GT(ratios.back(), ratios[60]);
    // Without ease, the same movie keeps its frames.
    movie.ease = 0.0;
    // Leaving the ease out and setting it to 0 must select the same path, bit for bit.
    const ZoomMovie steady{movie.start, movie.end, 120};
    EXPECT_EQ(ZoomMovieFrame(movie, 37).x1, ZoomMovieFrame(steady, 37).x1);
}

// Seeded movies, zooms in and out, widths nearly equal and far apart, eased or not: every frame's
// width against Q^f computed apart in long double, the last frame on the end view, the first on
// the start, and the widths moving one way.
TEST(ZoomMovie, SeededMoviesFollowTheirRule) {
    // The fixed seed repeats the same movies from run to run. Adding or reordering draws below
    // changes every movie after that point.
    std::mt19937_64 random(2027);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 300; ++round) {
        const double x1 = -2.0 + 2.0 * unit(random), w = 0.01 + 3.0 * unit(random);
        const double y1 = -1.0 + unit(random), h = w * (0.3 + unit(random));
        const int kind = round % 3;
        // Three kinds in turn: zooms in, down to a ratio of e^-30 or about 1e-13; zooms out, up to
        // e^5 or about 148; and glides, whose widths differ by at most about 5e-14 of themselves.
        // With the ease alternating by round, six rounds cover every pairing.
        const double logRatio = kind == 0 ? -30.0 * unit(random) : (kind == 1 ? 5.0 * unit(random) : 1e-13 * (unit(random) - 0.5));
        const double ratio = std::exp(logRatio);
        const double ew = w * ratio;
        // Places a smaller end view inside the start view and a larger one around it. With ratio
        // 0.1 and a draw of 0.5, ex1 lies 0.45 * w right of x1, and the view ends 0.55 * w right
        // of it.
        const double ex1 = x1 + w * unit(random) * (1.0 - ratio), ey1 = y1 + h * unit(random) * (1.0 - ratio);
        ZoomMovie movie{{x1, x1 + w, y1, y1 + h}, {ex1, ex1 + ew, ey1, ey1 + h * ratio},
                        2 + static_cast<std::uint32_t>(random() % 300), round % 2 == 0 ? 0.0 : 0.05 + 0.45 * unit(random)};
        // The draws may produce a movie that is refused, such as one whose views are the same
        // after rounding; it has no frames to check.
        if (!ZoomMovieProblem(movie).empty()) continue;
        const ViewBounds first = ZoomMovieFrame(movie, 0);
        ASSERT_EQ(first.x1, x1);
        // Taken from the stored bounds rather than from ratio, because x1 + w and ex1 + ew have
        // been rounded and a narrow view feels that.
        const double q = static_cast<double>((movie.end.x2 - movie.end.x1)) / (movie.start.x2 - movie.start.x1);
        double previous = w;
        for (std::uint32_t n = 1; n < movie.frames; ++n) {
            const ViewBounds frame = ZoomMovieFrame(movie, n);
            const double width = frame.x2 - frame.x1;
            const long double t = static_cast<long double>(n) / (movie.frames - 1);
            const long double f = movie.ease > 0.0 ? EasedProgress(static_cast<double>(t), movie.ease) : t;
            // Zooms: the scale q^f; glides (widths within 1e-13): the width moves in a line.
            const long double expected = kind == 2 ? w + (ew - w) * f : w * std::pow(static_cast<long double>(q), f);
            // An eased scale is q^(m / M) with m a whole number: within half a step of q^f.
            const double step = movie.ease > 0.0 && kind != 2 ? std::fabs(std::log(q)) / (2.0 * 4096.0 * (movie.frames - 1)) : 0.0;
            // And the bounds are doubles: the width holds their rounding.
            const double rounding = 8.0 * 0x1p-52 * std::fmax(std::fabs(frame.x1), std::fabs(frame.x2)) / static_cast<double>(expected);
            ASSERT_NEAR(width / expected, 1.0, 1.01 * step + rounding + 1e-9) << round << " frame " << n;
            // Glides are left out, since their change in width is so small that rounding can turn
            // it round from frame to frame.
            ASSERT_TRUE(kind == 2 || (q < 1.0 ? width <= previous : width >= previous)) << round << " frame " << n;
            previous = width;
        }
        const ViewBounds last = ZoomMovieFrame(movie, movie.frames - 1);
        // The second term is the rounding of the bounds themselves, which for the deepest ends is
        // larger than a billionth of the width.
        const double near = ew * 1e-9 + 8.0 * 0x1p-52 * std::fmax(std::fabs(movie.end.x1), std::fabs(movie.end.x2));
        ASSERT_NEAR(last.x1, movie.end.x1, near) << round;
        ASSERT_NEAR(last.x2, movie.end.x2, near) << round;
    }
}

// Six digits are a minimum, not a limit: frame 999999 takes a seventh rather than being cut short.
TEST(ZoomMovie, FrameNamesCountFromOne) {
    EXPECT_EQ(MovieFrameName(0), "frame-000001.png");
    EXPECT_EQ(MovieFrameName(999998), "frame-999999.png");
    EXPECT_EQ(MovieFrameName(999999), "frame-1000000.png");
}

TEST(ZoomMovieRun, RendersOnlyTheFramesNotOnDiskAndStopsAtTheFirstProblem) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("quorrals-movie-run-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // Five frames, the folder, and the frame rate that the encoder must be handed.
    MovieRequest request{5, folder.string(), 25.0};
    std::vector<std::uint32_t> rendered;
    bool diskFull = true;
    // Writes a real file, since the second run finds the finished frames on disk. The contents are
    // only a digit, so reuse inside RunZoomMovie rests here on the file being there, not on its
    // being a picture.
    const FrameRenderer render = [&](std::uint32_t n, const std::string& file) {
        if (n == 3 && diskFull) return std::string("disk full");
        rendered.push_back(n);
        std::ofstream(file) << n;
        return std::string();
    };
    std::vector<std::uint32_t> progress;
    const FrameOwner all = [](std::uint32_t) { return true; };
    const FrameProgress count = [&](std::uint32_t done) { progress.push_back(done); };

    // Without an encode function the run makes frames only. The failure at index 3 ends it, so
    // frame 4 is not tried.
    MovieOutcome first = RunZoomMovie(request, all, render, count, nullptr);
    EXPECT_EQ(first.problem, "disk full");
    EXPECT_EQ(rendered, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_FALSE(fs::exists(folder / "frame-000004.png"));

    diskFull = false;
    std::vector<std::string> encoded;
    const VideoEncodeFunction encode = [&](const std::vector<std::string>& paths, double rate, const std::string& video) {
        EXPECT_EQ(rate, 25.0);
        EXPECT_EQ(fs::path(video), folder / "movie.mp4");
        encoded = paths;
        return std::string();
    };
    MovieOutcome second = RunZoomMovie(request, all, render, count, encode);
    EXPECT_EQ(second.problem, "");
    EXPECT_EQ(second.reused, 3u);
    EXPECT_EQ(second.rendered, 2u);
    EXPECT_TRUE(second.encoded);
    // The encoder receives reused and new frames alike, in frame order.
    ASSERT_EQ(encoded.size(), 5u);
    EXPECT_EQ(fs::path(encoded[4]), folder / "frame-000005.png");
    EXPECT_EQ(rendered, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    // The count starts again for each run and includes reused frames: 1 to 3 before the failure,
    // then 1 to 5.
    EXPECT_EQ(progress, (std::vector<std::uint32_t>{1, 2, 3, 1, 2, 3, 4, 5}));
    fs::remove_all(folder);
}

TEST(ZoomMovieRun, AProcessMakesOnlyItsOwnFramesAndEncodesThemAll) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("quorrals-movie-share-test-" + std::to_string(getpid()));
    fs::remove_all(folder);
    MovieRequest request{5, folder.string(), 30.0};
    std::vector<std::uint32_t> rendered;
    std::size_t encodedFrames = 0;
    const MovieOutcome outcome = RunZoomMovie(
        request, [](std::uint32_t n) { return n % 2 == 1; },
        [&](std::uint32_t n, const std::string&) {
            rendered.push_back(n);
            return std::string();
        },
        [](std::uint32_t) {},
        [&](const std::vector<std::string>& paths, double, const std::string&) {
            // The paths cover the whole movie, although this process made two of its frames and
            // its renderer wrote no files.
            encodedFrames = paths.size();
            return std::string();
        });
    EXPECT_EQ(rendered, (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(outcome.rendered, 2u);
    EXPECT_EQ(encodedFrames, 5u);
    fs::remove_all(folder);
}

TEST(ZoomMovieRun, AFileInTheWayOfTheFolderIsAProblem) {
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("quorrals-movie-in-the-way-" + std::to_string(getpid()));
    // An ordinary file under the folder's name makes creating the folder fail, which must come
    // back as a problem text.
    std::ofstream(file) << "x";
    MovieRequest request{2, file.string(), 25.0};
    const MovieOutcome outcome = RunZoomMovie(
        request, [](std::uint32_t) { return true; },
        [](std::uint32_t, const std::string&) { return std::string(); },
        [](std::uint32_t) {}, nullptr);
    EXPECT_NE(outcome.problem.find("cannot make the folder"), std::string::npos) << outcome.problem;
    fs::remove(file);
}

TEST(Supersample, OneSampleIsThePixelItself) {
    const std::vector<std::uint32_t> row = {0x000080, 0x123456, 0, 0xFFFFFF};
    // Three sums for each output pixel, one per colour channel. They must start at zero, because
    // AddSampleChannels adds to what is there.
    std::vector<std::uint32_t> sums(12, 0), out(4);
    AddSampleChannels(row.data(), 4, 1, sums.data());
    AverageChannels(sums.data(), 4, 1, out.data());
    EXPECT_EQ(out, row);
}

TEST(Supersample, ChannelsAverageWithHalvesRoundedUp) {
    // Two output pixels of 2 x 2 samples: two sub-rows of four sub-pixels.
    const std::vector<std::uint32_t> lower = {0xFF0000, 0x000000, 0x000001, 0x000001};
    const std::vector<std::uint32_t> upper = {0x000000, 0x000000, 0x000001, 0x000002};
    std::vector<std::uint32_t> sums(6, 0), out(2);
    AddSampleChannels(lower.data(), 2, 2, sums.data());
    // All the sub-rows of an output row go into the same sums before the single averaging call,
    // which divides by the samples squared, here 4.
    AddSampleChannels(upper.data(), 2, 2, sums.data());
    AverageChannels(sums.data(), 2, 2, out.data());
    EXPECT_EQ(out[0], 0x400000u);  // (255 + 2) / 4 = 64
    EXPECT_EQ(out[1], 0x000001u);  // (5 + 2) / 4 = 1
    // The largest sums: 16 x 16 white samples stay white.
    const std::vector<std::uint32_t> white(16, 0xFFFFFF);
    std::vector<std::uint32_t> whiteSums(3, 0);
    // A channel reaches 256 * 255 = 65280, and (65280 + 128) / 256 gives 255 again, so adding the
    // half does not spill into the next channel.
    for (int b = 0; b < 16; ++b) AddSampleChannels(white.data(), 1, 16, whiteSums.data());
    AverageChannels(whiteSums.data(), 1, 16, out.data());
    EXPECT_EQ(out[0], 0xFFFFFFu);
}

}  // namespace

// Deep frames cost more the deeper they go: once a few have been timed, the time left is what a
// cost growing with the depth makes of the frames still to come, not the mean so far.
TEST(MovieTimeLeft, FollowsTheCostOfDepth) {
    std::vector<FrameDepth> frames;
    // Frames from 20 on are deep, with 30 more bits for each frame, and every tenth, such as 7 and
    // 17, is one that is not made and must add nothing to the time left.
    for (int n = 0; n < 100; ++n) frames.push_back({n >= 20, 30.0 * n, n % 10 != 7});
    const auto cost = [&](int n) { return frames[n].deep ? 0.5 + 0.01 * frames[n].bits : 0.2; };
    MovieTimeLeft left(frames);
    // A negative result stands for no estimate yet, before any frame has been timed.
    EXPECT_LT(left.SecondsLeft(), 0.0);
    for (int n = 0; n < 40; ++n) left.FrameDone(n, cost(n), frames[n].made);
    double expected = 0.0;
    // Comes to about 1148 for the 54 frames still to be made. The mean cost of the 36 made so far,
    // about 4.7, would give only some 256.
    for (int n = 40; n < 100; ++n) expected += frames[n].made ? cost(n) : 0.0;
    EXPECT_NEAR(left.SecondsLeft(), expected, 1e-6 * expected);
    // Before any deep frame is timed, a deep frame is taken to cost what the double ones did.
    MovieTimeLeft early(frames);
    early.FrameDone(0, 0.2, true);
    // Ninety of the hundred frames are made and one is done, which leaves 89 at 0.2 each, or 17.8.
    EXPECT_NEAR(early.SecondsLeft(), 0.2 * 89, 1e-9);
}

}  // namespace quorrals

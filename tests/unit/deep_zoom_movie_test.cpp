// The frames of movies into views beyond double precision, held to the zoom they stand for,
// computed apart in MPFR on movies that a seeded generator makes.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <string>
#include <vector>

#include "renderer/movie/deep_zoom_frames.h"
#include "tests/unit/deep_random_views.h"

namespace quorrals {

namespace {

// Builds zoom movies from seeds, asks the frame code for the centre and radius of sampled frames
// as decimal text, and compares them with the same zoom computed here in MPFR. RandomMovie makes
// the input, Real and its small helpers carry the arithmetic, and CentreOfScale gives the centre
// that a frame of a known scale must have. The scale is read from the frame itself, so the centre
// check also holds for eased movies. Two fixed movies cover the easing of the speed, and a table
// covers the movies that are refused.
constexpr mpfr_prec_t kBits = 6000;

// Owns one MPFR number of kBits bits. An mpfr_t holds a pointer to its digits, so a memberwise
// copy would share them and both destructors would clear them; copying therefore initialises a
// number of its own first. Both sides have the same precision, so a copy never rounds.
class Real {
public:
    Real() { mpfr_init2(value, kBits); }
    // mpfr_set_str returns 0 only when the whole text is a number, so a malformed string from a
    // frame fails the running test and names itself.
    explicit Real(const std::string& text) : Real() { EXPECT_EQ(mpfr_set_str(value, text.c_str(), 10, MPFR_RNDN), 0) << text; }
    explicit Real(double v) : Real() { mpfr_set_d(value, v, MPFR_RNDN); }
    Real(const Real& other) : Real() { mpfr_set(value, other.value, MPFR_RNDN); }
    Real& operator=(const Real& other) {
        mpfr_set(value, other.value, MPFR_RNDN);
        return *this;
    }
    ~Real() { mpfr_clear(value); }
    mpfr_t value;
};

Real Sub(const Real& a, const Real& b) {
    Real r;
    mpfr_sub(r.value, a.value, b.value, MPFR_RNDN);
    return r;
}
Real Add(const Real& a, const Real& b) {
    Real r;
    mpfr_add(r.value, a.value, b.value, MPFR_RNDN);
    return r;
}
Real Half(const Real& a) {
    Real r;
    mpfr_div_2ui(r.value, a.value, 1, MPFR_RNDN);
    return r;
}
Real Mul(const Real& a, const Real& b) {
    Real r;
    mpfr_mul(r.value, a.value, b.value, MPFR_RNDN);
    return r;
}
Real Div(const Real& a, const Real& b) {
    Real r;
    mpfr_div(r.value, a.value, b.value, MPFR_RNDN);
    return r;
}
// The quotient is taken in MPFR and only then turned into a double. A radius of 1e-1200 lies far
// below the smallest double, about 5e-324, and would become 0 if converted first.
double Ratio(const Real& a, const Real& b) { return mpfr_get_d(Div(a, b).value, MPFR_RNDN); }
double Abs(const Real& a) {
    const double v = mpfr_get_d(a.value, MPFR_RNDN);
    return v < 0.0 ? -v : v;
}

// A zoom from a view of the plane into a point of it, to a radius from 1e-20 to 1e-1200.
DeepZoomMovie RandomMovie(std::uint64_t seed) {
    ViewRandom random(seed);
    DeepZoomMovie movie;
    const double width = 0.5 + 3.0 * random.Unit();
    const double height = width * (0.3 + random.Unit());
    const double x1 = -2.5 + random.Unit();
    const double y1 = -1.5 + random.Unit();
    movie.start = {x1, x1 + width, y1, y1 + height};
    const int depth = 20 + static_cast<int>(random.Below(1180));
    // The end's centre: a point of the start view written to some digits beyond the depth.
    const auto part = [&](double low, double extent) {
        std::string text = std::to_string(low + extent * (0.1 + 0.8 * random.Unit()));
        // std::to_string writes six decimals and four are kept: -0.743211 becomes -0.7432. Cutting
        // and refilling moves the point by less than about 1e-4, while the margin of a tenth of
        // the extent is at least 0.015, so the centre stays inside the start view.
        text.resize(text.find('.') + 5);
        for (int d = 0; d < depth + 10; ++d) text.push_back(static_cast<char>('0' + random.Below(10)));
        return text;
    };
    movie.endRe = part(x1, width);
    movie.endIm = part(y1, height);
    movie.endRadius = std::to_string(1 + random.Below(9)) + "." + std::to_string(random.Below(1000)) + "e-" +
                      std::to_string(depth);
    movie.frames = 2 + static_cast<std::uint32_t>(random.Below(3000));
    movie.height = 20 + static_cast<std::uint32_t>(random.Below(2000));
    // A decimal digit takes about 3.32 bits, so this covers the depth, four more digits and 64
    // spare bits. Depth 20 gives 79 + 64 = 143 bits, where a radius of 1e-20 begins near bit 67.
    movie.fractionBits = static_cast<int>(3.33 * (depth + 4)) + 64;
    movie.ease = random.Below(3) == 0 ? 0.05 + 0.45 * random.Unit() : 0.0;
    return movie;
}

// The zoom is about one fixed point p: a frame's centre c with scale k = radius / h satisfies
// c - p = (s - p) k, so c = e + (s - e) (k - K) / (1 - K) with K the last frame's scale.
Real CentreOfScale(const Real& start, const Real& end, const Real& k, const Real& last) {
    // At k = 1 the fraction is 1 and the result is the start's centre; at k = last it is 0 and the
    // result is the end's. The end must be smaller than the start, since last = 1 would divide by
    // zero.
    const Real one(1.0);
    return Add(end, Mul(Sub(start, end), Div(Sub(k, last), Sub(one, last))));
}

TEST(DeepZoomFrames, SeededMoviesZoomByOneFactorAboutOnePoint) {
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const DeepZoomMovie movie = RandomMovie(seed);
        ASSERT_EQ(DeepZoomProblem(movie), "") << seed;
        // The bounds are doubles, whose sums fit in 6000 bits whatever their exponents, so these
        // centres are exact and frame 0 can be compared without a tolerance.
        const Real startRe = Half(Add(Real(movie.start.x1), Real(movie.start.x2)));
        const Real startIm = Half(Add(Real(movie.start.y1), Real(movie.start.y2)));
        const Real halfHeight = Half(Sub(Real(movie.start.y2), Real(movie.start.y1)));
        const Real endRe(movie.endRe), endIm(movie.endIm), endRadius(movie.endRadius);
        const Real last = Div(endRadius, halfHeight);
        const std::uint32_t frames = movie.frames;
        ViewRandom pick(seed * 7919);
        // Both ends and their neighbours are sampled in every movie, the random picks come on top.
        // With 2 frames some numbers repeat, which only checks a frame twice.
        std::vector<std::uint32_t> sampled = {0, 1, frames / 2, frames - 2, frames - 1};
        for (int i = 0; i < 6; ++i) sampled.push_back(static_cast<std::uint32_t>(pick.Below(frames)));
        for (std::uint32_t n : sampled) {
            SCOPED_TRACE("seed " + std::to_string(seed) + " frame " + std::to_string(n) + " of " +
                         std::to_string(frames));
            const CentreAndRadius view = DeepZoomFrame(movie, n);
            const Real re(view.re), im(view.im), radius(view.radius);
            const Real k = Div(radius, halfHeight);
            // Easing changes how fast the scale falls, so the plain power law holds only without
            // it.
            if (movie.ease == 0.0) {
                // k = (r / h)^(n / (frames - 1)).
                Real exact;
                Real exponent(static_cast<double>(n));
                mpfr_div_ui(exponent.value, exponent.value, frames - 1, MPFR_RNDN);
                mpfr_pow(exact.value, last.value, exponent.value, MPFR_RNDN);
                EXPECT_NEAR(Ratio(k, exact), 1.0, 1e-12);
            }
            // Within a millionth of the frame's pixel of the fixed point's line.
            const Real pixel = Div(radius, Real(static_cast<double>(movie.height)));
            EXPECT_LT(Abs(Div(Sub(re, CentreOfScale(startRe, endRe, k, last)), pixel)), 1e-6);
            EXPECT_LT(Abs(Div(Sub(im, CentreOfScale(startIm, endIm, k, last)), pixel)), 1e-6);
            if (n == 0) {
                // A binary fraction always has a finite decimal form, as 2^-2 is 0.25, so the
                // first frame can and must give the start view exactly.
                EXPECT_EQ(mpfr_cmp(re.value, startRe.value), 0);
                EXPECT_EQ(mpfr_cmp(radius.value, halfHeight.value), 0);
            }
            if (n + 1 == frames) {
                // Compared as text: the last frame has to return the end as it was written, not
                // merely an equal number.
                EXPECT_EQ(view.re, movie.endRe);
                EXPECT_EQ(view.radius, movie.endRadius);
            }
        }
    }
}

TEST(DeepZoomFrames, EasedMoviesSpeedUpAndSlowDown) {
    DeepZoomMovie movie{{-2.0, 1.0, -1.0, 1.0}, "-0.75", "0.1", "1e-300", 101, 400, 1100, 0.25};
    double previous = 0.0;
    std::vector<double> steps;
    for (std::uint32_t n = 0; n < movie.frames; ++n) {
        const Real radius(DeepZoomFrame(movie, n).radius);
        // The binary exponent times log10(2) gives the radius in decades, but only in whole steps
        // of 0.30103.
        const double log10Radius = static_cast<double>(mpfr_get_exp(radius.value)) * 0.30103;
        if (n > 0) steps.push_back(previous - log10Radius);
        previous = log10Radius;
    }
    // Steps of scale grow over the first quarter, hold, and shrink over the last.
    EXPECT_LT(steps[1], steps[20]);
    // The tolerance lets two equal speeds differ by one unit of the exponent, 0.301, but not by
    // two, 0.602.
    EXPECT_NEAR(steps[40], steps[60], 0.5);
    EXPECT_LT(steps[98], steps[80]);
}

TEST(DeepZoomFrames, MoviesThatCannotBeMade) {
    const DeepZoomMovie good{{-2.0, 1.0, -1.0, 1.0}, "-0.75", "0.1", "1e-300", 10, 400, 1100, 0.0};
    struct Case {
        const char* what;
        DeepZoomMovie movie;
        const char* problem;
    };
    // Every case alters a single field of a movie that is accepted, so the reported problem can
    // only come from that field. The far start keeps its half height of 1, for example, and so
    // still passes as larger than the end.
    DeepZoomMovie one = good, larger = good, bad = good, far = good;
    one.frames = 1;
    larger.endRadius = "2";
    // A parser that stops at the first bad character would read 0.1 here and accept the centre.
    bad.endIm = "0.1x";
    far.start = {-1e300, 1e300, -1.0, 1.0};
    for (const Case& c : {Case{"one frame", one, "a movie needs at least 2 frames"},
                          Case{"larger end", larger, "the end view must be smaller than the start view"},
                          Case{"not a number", bad, "the end view is not a centre and radius of decimal numbers"},
                          Case{"start beyond the fixed point", far, "the start view must lie within 2^61 of 0"}}) {
        EXPECT_EQ(DeepZoomProblem(c.movie), c.problem) << c.what;
    }
    EXPECT_EQ(DeepZoomProblem(good), "");
}

}  // namespace

}  // namespace quorrals

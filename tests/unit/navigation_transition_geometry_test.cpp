// Placement of the new view in the old picture and the rectangles of the transition frames, for
// the moves of the default 600 x 400 view.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "navigation/transition_geometry.h"

namespace quorrals {

namespace {

// The two targets differ so that a frame which swaps the old and the new picture fails the check
// in ExpectRect.
constexpr RenderTarget kOld = 11;
constexpr RenderTarget kNew = 22;

struct Rect {
    std::int32_t x, y, w, h;
};

// What one frame must show: a is the rectangle of the old picture, b that of the new one, and
// newFirst the expected newPictureFirst.
struct FrameCase {
    std::uint32_t frame;
    Rect a;
    Rect b;
    bool newFirst;
};

// A move from the default view to the view in to. The members px1, py1, pw and ph place the new
// view in the old picture, in pixels of the old picture.
struct MoveCase {
    const char* name;
    ViewBounds to;
    std::uint32_t frames;
    double px1, py1, pw, ph;
    std::vector<FrameCase> frameCases;
};

// Uses EXPECT rather than ASSERT, so one run reports every member that is wrong.
void ExpectRect(const TargetRect& actual, const Rect& expected, RenderTarget target) {
    EXPECT_EQ(actual.x, expected.x);
    EXPECT_EQ(actual.y, expected.y);
    EXPECT_EQ(actual.w, expected.w);
    EXPECT_EQ(actual.h, expected.h);
    EXPECT_EQ(actual.target, target);
}

// The default view spans x from -2 to 1 and y from -1 to 1, with y2 at the top row. For the zoom
// in, px1 = (-0.875 + 2) / 3 * 600 = 225 and py1 = (1 - 0.25) / 2 * 400 = 150. The new picture
// grows linearly from that place to the full window, while the old one is stretched by 600 / 150 =
// 4, ending at x = -225 * 4 = -900. Coordinates are cut towards zero: halfway, 112.5 becomes 112,
// and -7.5 in frame 1 becomes -7.
TEST(NavigationTransitionGeometry, FramesOfTheDefaultMoves) {
    const MoveCase moves[] = {
        {"zoom in about the centre", {-0.875, -0.125, -0.25, 0.25}, 120, 225, 150, 150, 100,
         {{1, {-7, -5, 615, 410}, {223, 148, 153, 102}, false},
          {60, {-450, -300, 1500, 1000}, {112, 75, 375, 250}, false},
          {120, {-900, -600, 2400, 1600}, {0, 0, 600, 400}, false}}},
        {"zoom out", {-6.5, 5.5, -4.0, 4.0}, 120, -900, -600, 2400, 1600,
         {{1, {1, 1, 596, 397}, {-892, -594, 2384, 1589}, true},
          {120, {225, 150, 150, 100}, {0, 0, 600, 400}, true}}},
        {"pan right", {-1.25, 1.75, -1.0, 1.0}, 12, 150, 0, 600, 400,
         {{1, {-12, 0, 600, 400}, {137, 0, 600, 400}, false},
          {12, {-150, 0, 600, 400}, {0, 0, 600, 400}, false}}},
    };
    for (const MoveCase& move : moves) {
        SCOPED_TRACE(move.name);
        TransitionPath path = PlanTransition(ViewBounds{}, move.to, 600, 400);
        EXPECT_EQ(path.px1, move.px1);
        EXPECT_EQ(path.py1, move.py1);
        EXPECT_EQ(path.pw, move.pw);
        EXPECT_EQ(path.ph, move.ph);
        EXPECT_TRUE(HasTransition(path));
        for (const FrameCase& c : move.frameCases) {
            SCOPED_TRACE(testing::Message() << "frame " << c.frame);
            float t = TransitionProgress(c.frame, static_cast<float>(move.frames));
            // Progress is the frame number over the frame count, so the last frame has t = 1 and
            // the new picture fills the window exactly.
            TransitionFrame frame = FrameAt(path, t, kOld, kNew);
            ExpectRect(frame.oldPicture, c.a, kOld);
            ExpectRect(frame.newPicture, c.b, kNew);
            // The flag is true just for the zoom out, where the new picture is the larger of the
            // two and would cover the old one if it came second.
            EXPECT_EQ(frame.newPictureFirst, c.newFirst);
        }
    }
}

// The rounding decides pixels. The float nearest 1/120 is slightly too large, so in frame 1 of the
// zoom out -600 * (1 - t) falls just short of -595 and is cut to -594; an exact 1/120 would give
// -595. The values 0.5 and 1 are exact in a float.
TEST(NavigationTransitionGeometry, ProgressIsRoundedToSinglePrecision) {
    EXPECT_EQ(static_cast<double>(TransitionProgress(1, 120.0f)), 0.008333333767950535);
    EXPECT_EQ(static_cast<double>(TransitionProgress(1, 12.0f)), 0.0833333358168602);
    EXPECT_EQ(TransitionProgress(60, 120.0f), 0.5f);
    EXPECT_EQ(TransitionProgress(120, 120.0f), 1.0f);
}

// After the deepest zoom a span of zero makes pw = 0 (and 1 / pw infinite) or, from a view that is
// already of zero span, every placement value not-a-number. Nothing is animated then, and should a
// frame be asked for anyway its rectangles are defined values, never drawn when out of range.
TEST(NavigationTransitionGeometry, DegenerateViewsGiveNoTransition) {
    const double at = 0.5;
    const ViewBounds zeroSpan{at, at, at, at};
    // Each row spoils the placement differently. The inverted view has both edges swapped, which
    // makes its spans negative rather than zero, so a test for zero alone would let it through.
    const struct {
        const char* name;
        ViewBounds from;
        ViewBounds to;
        std::uint16_t width, height;
    } cases[] = {
        {"zoom into a span of zero", {at, std::nextafter(at, 1.0), at, std::nextafter(at, 1.0)},
         zeroSpan, 600, 400},
        {"move from a span of zero", zeroSpan, zeroSpan, 600, 400},
        {"move from a span of zero to a real view", zeroSpan, ViewBounds{}, 600, 400},
        {"minimised window", ViewBounds{}, {-0.875, -0.125, -0.25, 0.25}, 0, 0},
        {"inverted new view", ViewBounds{}, {1.0, -2.0, 1.0, -1.0}, 600, 400},
        {"infinite new view", ViewBounds{},
         {-std::numeric_limits<double>::infinity(), 1.0, -1.0, 1.0}, 600, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TransitionPath path = PlanTransition(c.from, c.to, c.width, c.height);
        EXPECT_FALSE(HasTransition(path));
        for (std::uint32_t i : {1u, 60u, 120u}) {
            TransitionFrame frame = FrameAt(path, TransitionProgress(i, 120.0f), kOld, kNew);
            for (const TargetRect& rect : {frame.oldPicture, frame.newPicture}) {
                // A rectangle that is not drawable may hold any values; only those that would be
                // drawn have to keep within the limits.
                if (!IsDrawable(rect)) continue;
                EXPECT_GT(rect.w, 0);
                // The sum is formed in 64 bits, so the check itself cannot overflow on a large x
                // and w.
                EXPECT_LE(std::int64_t{rect.x} + rect.w, kMaxDrawableExtent);
            }
        }
    }
}

// The new width is about 600 * 1e-12 = 6e-10 pixels of the old picture, so in the last frame the
// old picture would be about 600 * 1e12 = 6e14 pixels wide and start near -3e14. Both must stop at
// the ends of the 32-bit range, as converting such a value to an integer directly is undefined.
TEST(NavigationTransitionGeometry, FramesSaturateFarOutsideTheIntegerRange) {
    // A new view a million million times narrower: its pixels in the old picture are tiny, so the
    // old picture is stretched far beyond the 32-bit range.
    TransitionPath path =
        PlanTransition(ViewBounds{}, {-0.5, -0.5 + 3e-12, -1e-12, 1e-12}, 600, 400);
    ASSERT_TRUE(HasTransition(path));
    TransitionFrame frame = FrameAt(path, TransitionProgress(120, 120.0f), kOld, kNew);
    EXPECT_EQ(frame.oldPicture.w, std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(frame.oldPicture.x, std::numeric_limits<std::int32_t>::min());
    EXPECT_FALSE(IsDrawable(frame.oldPicture));
    EXPECT_TRUE(IsDrawable(frame.newPicture));
    EXPECT_EQ(frame.newPicture.w, 600);
}

// The limit is tested on both sides: a right edge at 1 << 24 passes, one pixel further fails, and
// so does a left edge below -(1 << 24). The kMax row would wrap to -2 if x + w were added in 32
// bits. In the kMin row the right edge is -1, so the left edge has to be tested by itself.
TEST(NavigationTransitionGeometry, DrawableRectangles) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        TargetRect rect;
        bool drawable;
    } cases[] = {
        {{0, 0, 600, 400, 1}, true},
        {{-900, -600, 2400, 1600, 1}, true},
        {{0, 0, 0, 400, 1}, false},
        {{0, 0, 600, 0, 1}, false},
        {{10, 10, -5, 5, 1}, false},
        {{0, 0, 1 << 24, 1, 1}, true},
        {{1, 0, 1 << 24, 1, 1}, false},
        {{-(1 << 24) - 1, 0, 10, 10, 1}, false},
        {{kMax, 0, kMax, 1, 1}, false},
        {{kMin, kMin, kMax, kMax, 1}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDrawable(c.rect), c.drawable)
            << c.rect.x << ", " << c.rect.y << ", " << c.rect.w << ", " << c.rect.h;
    }
}

}  // namespace

}  // namespace quorrals

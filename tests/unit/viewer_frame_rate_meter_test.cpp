#include "viewer/shell/frame_rate_meter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace quorrals {

namespace {

// A meter on a clock the test sets by hand.
struct MeterFixture : ::testing::Test {
    std::uint32_t now = 0;
    FrameRateMeter meter{[this] { return now; }};

    // Ticks once every interval milliseconds, asking for the text after each tick as the viewer
    // does; returns the last text.
    std::string RunFrames(int frames, std::uint32_t interval) {
        std::string text;
        for (int i = 0; i < frames; ++i) {
            now += interval;
            meter.Tick();
            text = meter.Text();
        }
        return text;
    }
};

TEST_F(MeterFixture, SteadySixteenMillisecondsIsSixtyTwoFps) {
    now = 100000;
    RunFrames(2, 16);  // the two calls that move the window off clock zero
    // Through every rotation of the window the rate stays 62.5, shown truncated.
    for (int frame = 0; frame < 400; ++frame) {
        ASSERT_EQ(RunFrames(1, 16), "62 fps") << "frame " << frame;
    }
    EXPECT_DOUBLE_EQ(meter.Rate(), 62.5);
}

TEST_F(MeterFixture, FirstTwoCallsSeeTheWindowFromClockZero) {
    now = 1000000;
    meter.Tick();
    EXPECT_EQ(std::string(meter.Text()), "0 fps");  // 1 frame over 1000 s
    now += 16;
    meter.Tick();
    EXPECT_EQ(std::string(meter.Text()), "0 fps");
    now += 16;
    meter.Tick();
    // The window now starts at the first call and holds the two frames since then.
    EXPECT_DOUBLE_EQ(meter.Rate(), 62.5);
}

TEST_F(MeterFixture, RotatesOnlyAfterMoreThanTwoSeconds) {
    now = 10000;
    meter.Rate();  // rotation pair: window starts at 10000
    meter.Rate();
    meter.Tick();
    meter.Tick();
    now = 12000;
    EXPECT_DOUBLE_EQ(meter.Rate(), 1.0);  // 2 frames over exactly 2000 ms: no rotation
    EXPECT_EQ(meter.WindowFrames(), 2u);
    now = 12001;
    EXPECT_DOUBLE_EQ(meter.Rate(), 2000.0 / 2001.0);  // rate from before the rotation
    EXPECT_EQ(meter.WindowFrames(), 2u);              // nothing early to drop yet
    meter.Tick();
    now = 12003;
    meter.Rate();  // window from 10000 to 12003: rotates again, dropping the first two frames
    EXPECT_EQ(meter.WindowFrames(), 1u);
    EXPECT_EQ(meter.TotalFrames(), 3u);
}

TEST_F(MeterFixture, ClockWrapAroundKeepsTheDifferences) {
    now = 0xFFFFFFFFu - 1000;
    RunFrames(200, 10);  // crosses 2^32 half-way
    now += 10;
    meter.Tick();
    EXPECT_EQ(std::string(meter.Text()), "100 fps");
    EXPECT_EQ(meter.TotalFrames(), 201u);
}

TEST_F(MeterFixture, NoElapsedTimeRepeatsThePreviousRate) {
    now = 50000;
    RunFrames(100, 20);
    EXPECT_DOUBLE_EQ(meter.Rate(), 50.0);
    // After a pause, a rotation pair leaves the window starting at this very clock reading.
    now += 2001;
    meter.Rate();
    double before = meter.Rate();
    meter.Tick();
    EXPECT_EQ(meter.Rate(), before);  // not infinity
    EXPECT_EQ(std::string(meter.Text()), std::to_string(static_cast<int>(before)) + " fps");
}

TEST_F(MeterFixture, TextOfTheCurrentRate) {
    const char* first = meter.Text();
    EXPECT_STREQ(first, "0 fps");
    now = 5;
    meter.Tick();
    std::string second = meter.Text();  // elapsed 5 ms since clock 0: 200 fps
    EXPECT_EQ(second, "200 fps");
}

TEST(FrameRateMeter, DestroyedWithoutTextFreesNothing) {
    FrameRateMeter meter([] { return std::uint32_t{0}; });
    meter.Tick();
    EXPECT_EQ(meter.TotalFrames(), 1u);
}

}  // namespace

}  // namespace quorrals

/*
 * Checks the text of a console progress bar: the line for a share done, the time left estimated
 * from the pace so far, and the ProgressBar object that decides when either is drawn again. Times
 * are passed in as arguments, so no test waits.
 */
#include "renderer/progress_bar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quorrals {

namespace {

using std::chrono::milliseconds;

TEST(ProgressBar, LineShowsTheShareDone) {
    EXPECT_EQ(ProgressBarLine(0, 400), "\r[........................................]   0%");
    EXPECT_EQ(ProgressBarLine(150, 400), "\r[##############..........................]  37%");
    EXPECT_EQ(ProgressBarLine(400, 400), "\r[########################################] 100%");
    EXPECT_EQ(ProgressBarLine(0, 0), "\r[########################################] 100%");
}

TEST(ProgressBar, TimeLeftFollowsThePaceSoFar) {
    EXPECT_EQ(TimeLeftText(100, 400, std::chrono::seconds(10)), "  0:00:30 left");
    // One step took 15 s, so the 999 left take 14985 s, which is 4:09:45.
    EXPECT_EQ(TimeLeftText(1, 1000, std::chrono::seconds(15)), "  4:09:45 left");
    EXPECT_EQ(TimeLeftText(1, 4000000000u, std::chrono::hours(1)), "9999:59:59 left");
    EXPECT_EQ(TimeLeftText(0, 400, std::chrono::seconds(10)), std::string(14, ' '));
    EXPECT_EQ(TimeLeftText(400, 400, std::chrono::seconds(10)), std::string(14, ' '));
}

TEST(ProgressBar, AppearsOnlyAfterTheDelayAndOnlyWhenThePercentageOrTheSecondsMove) {
    ProgressBar bar(200, milliseconds(500));
    EXPECT_EQ(bar.Update(50, milliseconds(100)), "");
    EXPECT_EQ(bar.Update(90, milliseconds(499)), "");
    // The delay is inclusive. 90 of 200 in 500 ms leaves 500 * 110 / 90 = 611 ms, shown as one
    // second.
    EXPECT_EQ(bar.Update(90, milliseconds(500)), ProgressBarLine(90, 200) + "  0:00:01 left");
    EXPECT_EQ(bar.Update(91, milliseconds(600)), "");  // still 45 per cent, still a second left
    EXPECT_EQ(bar.Update(92, milliseconds(700)), ProgressBarLine(92, 200) + "  0:00:01 left");
    // The count stands still, but 2000 * 108 / 92 = 2347 ms now rounds to two seconds, which is
    // enough to draw again.
    EXPECT_EQ(bar.Update(92, milliseconds(2000)), ProgressBarLine(92, 200) + "  0:00:02 left");
    EXPECT_EQ(bar.Finish(), ProgressBarLine(200, 200) + std::string(14, ' ') + "\n");
}

TEST(ProgressBar, QuickRenderShowsNothing) {
    ProgressBar bar(200, milliseconds(500));
    EXPECT_EQ(bar.Update(200, milliseconds(300)), "");
    // No bar was drawn, so there is no line to end either.
    EXPECT_EQ(bar.Finish(), "");
}

TEST(ProgressBar, FinishAfterAFullBarOnlyEndsTheLine) {
    ProgressBar bar(10, milliseconds(0));
    EXPECT_EQ(bar.Update(10, milliseconds(1)), ProgressBarLine(10, 10) + std::string(14, ' '));
    EXPECT_EQ(bar.Finish(), "\n");
}

}  // namespace

}  // namespace quorrals

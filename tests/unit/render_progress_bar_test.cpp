#include "tools/progress_bar.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::milliseconds;

TEST(ProgressBar, LineShowsTheShareDone) {
    EXPECT_EQ(ProgressBarLine(0, 400), "\r[........................................]   0%");
    EXPECT_EQ(ProgressBarLine(150, 400), "\r[##############..........................]  37%");
    EXPECT_EQ(ProgressBarLine(400, 400), "\r[########################################] 100%");
    EXPECT_EQ(ProgressBarLine(0, 0), "\r[########################################] 100%");
}

TEST(ProgressBar, AppearsOnlyAfterTheDelayAndOnlyWhenThePercentageMoves) {
    ProgressBar bar(200, milliseconds(500));
    EXPECT_EQ(bar.Update(50, milliseconds(100)), "");
    EXPECT_EQ(bar.Update(90, milliseconds(499)), "");
    EXPECT_EQ(bar.Update(90, milliseconds(500)), ProgressBarLine(90, 200));
    EXPECT_EQ(bar.Update(91, milliseconds(600)), "");  // still 45 per cent
    EXPECT_EQ(bar.Update(92, milliseconds(700)), ProgressBarLine(92, 200));
    EXPECT_EQ(bar.Finish(), ProgressBarLine(200, 200) + "\n");
}

TEST(ProgressBar, QuickRenderShowsNothing) {
    ProgressBar bar(200, milliseconds(500));
    EXPECT_EQ(bar.Update(200, milliseconds(300)), "");
    EXPECT_EQ(bar.Finish(), "");
}

TEST(ProgressBar, FinishAfterAFullBarOnlyEndsTheLine) {
    ProgressBar bar(10, milliseconds(0));
    EXPECT_EQ(bar.Update(10, milliseconds(1)), ProgressBarLine(10, 10));
    EXPECT_EQ(bar.Finish(), "\n");
}

}  // namespace

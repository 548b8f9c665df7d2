// The continuous zoom: mouse buttons held through SendInput while the test runs the viewer's
// main-loop passes on its own thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "viewer/render/failure_texts.h"
#include "viewer/shell/run_viewer.h"
#include "viewer/shell/viewer_navigation.h"
#include "viewer/shell/viewer_window.h"
#include "viewer_test_support.h"

namespace quorrals {

namespace {

class ViewerZoom : public ViewerWindowTest {
protected:
    void PlaceCursor(int x, int y) {
        POINT point = {x, y};
        ClientToScreen(window, &point);
        ASSERT_TRUE(SetCursorPos(point.x, point.y));
    }

    void RunPasses(int passes) {
        for (int i = 0; i < passes; ++i) ASSERT_TRUE(ViewerLoopPass(window, meter));
    }

    // Holds the buttons for the given number of passes, then lets go and runs the passes that
    // see the release (the press bit of the key state may still count once).
    void HoldFor(DWORD down, DWORD up, int passes) {
        SendButtons(down);
        RunPasses(passes);
        SendButtons(up);
        RunPasses(3);
    }

    std::string Title() const { return WindowText(window); }

    // The number of steps by factor k that took the width of the default view to its width now.
    int StepsTaken(double k) const {
        double width = viewerState.bounds.x2 - viewerState.bounds.x1;
        return static_cast<int>(std::lround(std::log(width / 3.0) / std::log(k)));
    }

    FrameRateMeter meter{[] { return static_cast<std::uint32_t>(GetTickCount()); }};
};

void ExpectZoomTitle(const std::string& title) {
    ASSERT_EQ(title.rfind(kZoomTitlePrefix, 0), 0u) << title;
    std::string rate = title.substr(std::strlen(kZoomTitlePrefix));
    ASSERT_GT(rate.size(), 4u) << title;
    EXPECT_EQ(rate.substr(rate.size() - 4), " fps") << title;
    EXPECT_EQ(rate.find_first_not_of("0123456789"), rate.size() - 4) << title;
}

TEST_F(ViewerZoom, LeftButtonZoomsInAboutTheCursor) {
    PlaceCursor(450, 100);
    PlanePoint before = PointOfPixel(viewerState.bounds, 450, 100, 600, 400);
    EXPECT_EQ(Title(), kViewerTitle);

    HoldFor(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 20);

    int steps = StepsTaken(kZoomInFactor);
    EXPECT_GE(steps, 20);
    EXPECT_LE(steps, 21);
    const ViewBounds& b = viewerState.bounds;
    EXPECT_NEAR(b.x2 - b.x1, 3.0 * std::pow(kZoomInFactor, steps), 1e-12);
    EXPECT_NEAR(b.y2 - b.y1, 2.0 * std::pow(kZoomInFactor, steps), 1e-12);
    PlanePoint after = PointOfPixel(b, 450, 100, 600, 400);
    EXPECT_NEAR(after.x, before.x, 1e-13);
    EXPECT_NEAR(after.y, before.y, 1e-13);
    ExpectZoomTitle(Title());
    EXPECT_EQ(meter.TotalFrames(), static_cast<std::uint32_t>(steps));

    // What was drawn is the zoomed view.
    Frame frame = ReadBackFrame();
    Comparison comparison = CompareWithEngine(frame, b, 200);
    EXPECT_EQ(comparison.wrong, 0) << comparison.firstWrong;
    EXPECT_GE(comparison.inside + comparison.coloured, 1000);
}

TEST_F(ViewerZoom, RightButtonZoomsOutAndBothButtonsZoomIn) {
    PlaceCursor(100, 300);
    PlanePoint before = PointOfPixel(viewerState.bounds, 100, 300, 600, 400);
    HoldFor(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP, 10);
    int out = StepsTaken(kZoomOutFactor);
    EXPECT_GE(out, 10);
    EXPECT_LE(out, 11);
    PlanePoint after = PointOfPixel(viewerState.bounds, 100, 300, 600, 400);
    EXPECT_NEAR(after.x, before.x, 1e-13);
    EXPECT_NEAR(after.y, before.y, 1e-13);

    double width = viewerState.bounds.x2 - viewerState.bounds.x1;
    HoldFor(MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_LEFTUP | MOUSEEVENTF_RIGHTUP, 10);
    EXPECT_LT(viewerState.bounds.x2 - viewerState.bounds.x1, width * std::pow(kZoomInFactor, 9));
    ExpectZoomTitle(Title());
}

TEST_F(ViewerZoom, NothingHappensWithTheCursorOffTheClientArea) {
    PlaceCursor(300, 400 + 20);  // below the window
    HoldFor(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 5);
    EXPECT_EQ(viewerState.bounds.x1, -2.0);
    EXPECT_EQ(viewerState.bounds.y2, 1.0);
    EXPECT_EQ(Title(), kViewerTitle);
    EXPECT_EQ(meter.TotalFrames(), 0u);
}

// A click shorter than a pass still zooms once through the press bit; one made before the
// viewer started, in another program, must not.
TEST_F(ViewerZoom, OnlyPressesSinceTheStartCount) {
    PlaceCursor(300, 200);
    SendButtons(MOUSEEVENTF_LEFTDOWN);
    SendButtons(MOUSEEVENTF_LEFTUP);
    RunPasses(3);
    EXPECT_EQ(StepsTaken(kZoomInFactor), 1);

    const ViewBounds once = viewerState.bounds;
    SendButtons(MOUSEEVENTF_LEFTDOWN);
    SendButtons(MOUSEEVENTF_LEFTUP);
    ForgetEarlierButtonPresses();  // as at the start of RunViewer
    RunPasses(3);
    EXPECT_EQ(viewerState.bounds.x1, once.x1);
    EXPECT_EQ(viewerState.bounds.x2, once.x2);
    EXPECT_EQ(meter.TotalFrames(), 1u);
}

TEST_F(ViewerZoom, MinimisedWindowDoesNotZoom) {
    PlaceCursor(300, 200);
    ShowWindow(window, SW_MINIMIZE);
    PumpMessages();
    HoldFor(MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP, 5);
    EXPECT_EQ(viewerState.bounds.x1, -2.0);
    EXPECT_EQ(meter.TotalFrames(), 0u);
}

TEST_F(ViewerZoom, LoopEndsOnTheQuitMessage) {
    RunPasses(3);
    PostQuitMessage(0);
    bool running = true;
    for (int i = 0; i < 100 && running; ++i) running = ViewerLoopPass(window, meter);
    EXPECT_FALSE(running);
}

}  // namespace

}  // namespace quorrals

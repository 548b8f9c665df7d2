// The explorer's main window driven with real messages: the pictures it shows (read from the back
// buffer just before each swap, and from the screen), the frames of its transitions, its title,
// the detail keys, resizing, repainting, the configuration window's read-outs and the GDI engine.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <optional>

#include "config/config_window.h"
#include "explorer/explorer_shell.h"
#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "navigation/animate_to_view.h"
#include "navigation/transition_geometry.h"
#include "present/render_target.h"
#include "resources/resource_ids.h"
#include "tests/win/explorer/explorer_driver.h"

namespace {

// Drives the real main window in the test's own thread and compares what it shows with pictures
// worked out separately by the engine. The fixture starts the explorer afresh for a test and ends
// it afterwards. Send clears the frame record and then delivers one message, so the swap count and
// last frame read afterwards belong to that message alone. Expected values are read from
// explorerSettings, which the window's handling changes, so bounds and limits are checked on their
// own before the pictures built from them. The flag below is shared by the whole program and makes
// nothrow array requests fail while it is set.
bool failNothrowArrays = false;

}  // namespace

// The picture buffer is the explorer's only nothrow array asked for before its rows are computed
// (the row pool's done marks come after it); this lets a test refuse it.
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    // Null is how the nothrow form reports failure. Only nothrow arrays are refused, so vectors
    // and strings, which use the throwing form, keep working while the flag is set.
    if (failNothrowArrays) return nullptr;
    // Forwards to the single-object nothrow form: calling the array form here would recurse
    // without end. The memory still matches the standard array delete, which hands over to the
    // single-object delete.
    return ::operator new(size, tag);
}

namespace quorrals {

namespace {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

// Client coordinates from the top-left corner, x in the low word and y in the high word, as mouse
// messages carry them.
LPARAM Position(int x, int y) { return MAKELPARAM(x, y); }

// Compares without a tolerance. The views written out in these tests are mostly sums of powers of
// two, such as -0.875 or 0.375, which doubles hold exactly, so even a rounding error in the last
// bit counts as a failure.
void ExpectBounds(const ViewBounds& actual, const ViewBounds& expected) {
    EXPECT_EQ(actual.x1, expected.x1);
    EXPECT_EQ(actual.x2, expected.x2);
    EXPECT_EQ(actual.y1, expected.y1);
    EXPECT_EQ(actual.y2, expected.y2);
}

class ExplorerWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ResetExplorerState();
        // Must come before the start, so that the frames swapped while the window first appears
        // are counted.
        frames_.Reset();
        ASSERT_TRUE(StartExplorer(Instance()));
        window_ = explorerRuntime.mainWindow;
        // Lets the messages still queued after the start be handled now, so that they do not add
        // frames to a test's first count.
        PumpExplorerMessages();
    }

    void TearDown() override {
        // The flag is global and outlives the fixture: left set, it would refuse the picture
        // buffer in the tests that follow.
        failNothrowArrays = false;
        // If the start failed, window_ is still null and IsWindow is false, because TearDown runs
        // even after a fatal failure in SetUp.
        if (IsWindow(window_)) DestroyWindow(window_);
        PumpExplorerMessages();
        StopExplorer(Instance());
    }

    // One message handled to its end; the frames swapped meanwhile are in frames_.
    void Send(UINT message, WPARAM wParam, LPARAM lParam, std::set<int> keep = {}) {
        frames_.Reset(std::move(keep));
        // The window belongs to this thread, so SendMessage calls its procedure directly and
        // returns once a whole transition has been played. No pumping is needed before reading
        // frames_.
        SendMessageA(window_, message, wParam, lParam);
    }

    // Recomputes the current settings' picture the way every resize does.
    void Recompute() {
        // Only the message is sent; the window itself keeps its size. It goes through Send, so it
        // also clears the frame record.
        Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(explorerSettings.width, explorerSettings.height));
    }

    FrameRecorder frames_;
    HWND window_ = nullptr;
};

TEST_F(ExplorerWindowTest, ShowsTheDefaultViewAtTheTopLeftOfTheScreen) {
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_EQ(WindowText(window_), "Quorral");
    char className[32] = {};
    GetClassNameA(window_, className, sizeof className);
    EXPECT_STREQ(className, "Quorral");
    EXPECT_EQ(GetClassLongPtrA(window_, GCL_STYLE), 0) << "no double clicks, no private DC";
    // Masked before comparing, because the style also holds bits that come and go, such as
    // WS_VISIBLE.
    EXPECT_EQ(GetWindowLongA(window_, GWL_STYLE) & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
    RECT outer;
    GetWindowRect(window_, &outer);
    EXPECT_EQ(outer.left, 0);
    EXPECT_EQ(outer.top, 0);
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(client.right, 600);
    EXPECT_EQ(client.bottom, 400);

    // Row 0 of the engine's picture is the bottom of the view: both the frame and the screen must
    // show the view's top row at the top of the window.
    const Picture expected = EnginePicture(ExplorerSettings{});
    // A lower bound only: Windows may ask for more than one paint while a window appears.
    EXPECT_GE(frames_.swaps, 1);
    ExpectPicture(frames_.last, expected, "first frame");
    ExpectPicture(CaptureClientArea(window_), expected, "screen");
}

TEST_F(ExplorerWindowTest, TheClassCarriesTheProgramsIcon) {
    EXPECT_NE(GetClassLongPtrA(window_, GCLP_HICON), 0);
    // One image of 32 x 32 pixels and 256 colours.
    HRSRC found = FindResourceA(Instance(), "MAIN_ICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(found, nullptr);
    const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(Instance(), found)));
    ASSERT_NE(group, nullptr);
    // The group starts with three 16-bit words: a reserved one, the type and the image count. The
    // first entry therefore begins at byte 6.
    const WORD* directory = reinterpret_cast<const WORD*>(group);
    EXPECT_EQ(directory[1], 1) << "icon type";
    EXPECT_EQ(directory[2], 1) << "image count";
    const BYTE* entry = group + 6;
    EXPECT_EQ(entry[0], 32);
    EXPECT_EQ(entry[1], 32);
    EXPECT_EQ(entry[2], 0) << "colour count 0 means 256";
    // Within an entry come four single bytes, then the planes word at byte 4 and the bit count at
    // byte 6.
    EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 8) << "bits per pixel";
}

TEST_F(ExplorerWindowTest, ClicksAndPanKeysMoveToTheEnginesPictureOfTheNewView) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Worked from the default view, x -2 to 1 and y -1 to 1. A left click divides both spans
        // by four around the clicked point: at the centre (-0.5, 0) the width 3 becomes 0.75,
        // giving -0.875 to -0.125. A right click multiplies them by four around the view's own
        // centre, wherever the click lands: 12 wide around -0.5 is -6.5 to 5.5. A pan key shifts
        // by a quarter of the span, 0.75 across or 0.5 up and down.
        ViewBounds expected;
        int frames;
    } cases[] = {
        {"left click at the centre", WM_LBUTTONDOWN, MK_LBUTTON, Position(300, 200),
         {-0.875, -0.125, -0.25, 0.25}, 120},
        {"left click at the top-left corner", WM_LBUTTONDOWN, MK_LBUTTON, Position(0, 0),
         {-2.375, -1.625, 0.75, 1.25}, 120},
        {"right click", WM_RBUTTONDOWN, MK_RBUTTON, Position(17, 311), {-6.5, 5.5, -4.0, 4.0}, 120},
        {"w", WM_CHAR, 'w', 1, {-2.0, 1.0, -0.5, 1.5}, 12},
        {"a", WM_CHAR, 'a', 1, {-2.75, 0.25, -1.0, 1.0}, 12},
        {"s", WM_CHAR, 's', 1, {-2.0, 1.0, -1.5, 0.5}, 12},
        {"d", WM_CHAR, 'd', 1, {-1.25, 1.75, -1.0, 1.0}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the bounds and the picture go back to the default, since a move starts from the
        // bounds and its transition from the picture held. Otherwise a case would depend on the
        // one before it.
        explorerSettings.bounds = ViewBounds{};
        Recompute();
        Send(c.message, c.wParam, c.lParam);
        ExpectBounds(explorerSettings.bounds, c.expected);
        EXPECT_EQ(frames_.swaps, c.frames + 1) << "the transition's frames, then the picture";
        ExpectPicture(frames_.last, EnginePicture(explorerSettings), "new view");
    }
    // The frames are read before their swap, so this one look at the screen shows that the last of
    // them really arrived there.
    ExpectPicture(CaptureClientArea(window_), EnginePicture(explorerSettings), "screen");
}

TEST_F(ExplorerWindowTest, WithoutAnimationOrFramesTheNewPictureComesAtOnce) {
    // No frames: a new target still holds the new picture, and the old one is gone.
    RenderTarget before = explorerRuntime.currentTarget;
    frames_.Reset();
    AnimateToView(-0.875, -0.125, -0.25, 0.25, window_, 0);
    EXPECT_EQ(frames_.swaps, 1);
    EXPECT_NE(explorerRuntime.currentTarget, before);
    ExpectPicture(frames_.last, EnginePicture(explorerSettings), "zero frames");

    // Animation off: the same target is computed again in place.
    explorerSettings.animationEnabled = false;
    before = explorerRuntime.currentTarget;
    Send(WM_RBUTTONDOWN, MK_RBUTTON, Position(300, 200));
    // The step above left a view 0.75 wide and 0.5 high around (-0.5, 0). Four times that is 3 by
    // 2 around the same centre, which is the default view again.
    ExpectBounds(explorerSettings.bounds, ViewBounds{});
    EXPECT_EQ(frames_.swaps, 1);
    EXPECT_EQ(explorerRuntime.currentTarget, before);
    ExpectPicture(frames_.last, EnginePicture(explorerSettings), "animation off");
}

TEST_F(ExplorerWindowTest, OtherCharactersAreNoCommands) {
    TitleRecorder titles(window_);
    // Capitals and the shifted neighbours of the detail keys are included, to show that the
    // commands depend on the exact character.
    for (char key : {'W', 'A', 'S', 'D', '+', '_', 'x', '0', ' '}) {
        // The cast keeps a character from being sign-extended when it widens to WPARAM.
        Send(WM_CHAR, static_cast<unsigned char>(key), 1);
        EXPECT_EQ(frames_.swaps, 0) << key;
    }
    ExpectBounds(explorerSettings.bounds, ViewBounds{});
    EXPECT_EQ(explorerSettings.detail, 200u);
    // A computation changes the title, so no recorded title means that nothing was recomputed, not
    // merely that nothing was shown.
    EXPECT_TRUE(titles.titles.empty());
}

// Which picture a pixel of a frame shows: the old one is all black and the new one navy, so that
// each pixel tells which rectangle (or the blue clear colour) is on top there.
enum class Shown { Old, New, Clear };

char Letter(Shown shown) { return shown == Shown::Old ? 'A' : shown == Shown::New ? 'B' : '-'; }

// Anything that is neither black nor pure blue counts as the new picture. This holds only after
// PrepareDistinctPictures, as an ordinary picture may contain both colours.
Shown ShownBy(std::uint32_t word) {
    if (word == 0) return Shown::Old;
    if (word == 0x0000FF) return Shown::Clear;
    return Shown::New;
}

// The right and bottom edges are exclusive: x 223 with width 153 covers columns 223 to 375.
bool Covers(const TargetRect& rect, int x, int y) {
    return x >= rect.x && x - rect.x < rect.w && y >= rect.y && y - rect.y < rect.h;
}

Shown Expected(const TransitionFrame& frame, int x, int y) {
    // The picture drawn first lies underneath, and the second covers it where they overlap.
    const TargetRect& first = frame.newPictureFirst ? frame.newPicture : frame.oldPicture;
    const TargetRect& second = frame.newPictureFirst ? frame.oldPicture : frame.newPicture;
    const auto shownBy = [&](const TargetRect& rect) {
        // Tells the pictures apart by address, not by value, as both rectangles may have the same
        // position and size. The references above must therefore refer to the frame's own members,
        // not to copies.
        return &rect == &frame.oldPicture ? Shown::Old : Shown::New;
    };
    // The one on top is asked first, or the overlap would be credited to the picture underneath.
    if (Covers(second, x, y)) return shownBy(second);
    if (Covers(first, x, y)) return shownBy(first);
    return Shown::Clear;
}

// Compares a whole frame with its two rectangles and returns how many pixels show the clear colour.
int ExpectFrame(const Picture& picture, const TransitionFrame& frame, int number) {
    SCOPED_TRACE(testing::Message() << "frame " << number);
    EXPECT_EQ(picture.width, 600u);
    EXPECT_EQ(picture.height, 400u);
    // Stops before the loops, because At does not check its indexes.
    if (picture.width != 600u || picture.height != 400u) return 0;
    int wrong = 0;
    int clear = 0;
    std::string first;
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 600; ++x) {
            const Shown shown = ShownBy(picture.At(x, y));
            const Shown expected = Expected(frame, x, y);
            // Counts what the frame really shows, not what was expected, so the caller can judge
            // the uncovered area separately.
            clear += shown == Shown::Clear;
            // The count goes up only on a mismatch, because && skips it otherwise, and the text is
            // built only for the first one.
            if (shown != expected && wrong++ == 0) {
                first = testing::PrintToString(x) + ", " + testing::PrintToString(y) + ": " +
                        Letter(shown) + " for " + Letter(expected);
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;
    return clear;
}

struct Rect {
    std::int32_t x, y, w, h;
};

TransitionFrame FrameOf(Rect a, Rect b, bool newFirst) {
    // The old picture comes first, then the new. The trailing 1 and 2 fill each rectangle's last
    // field, which Expected does not read.
    return {{a.x, a.y, a.w, a.h, 1}, {b.x, b.y, b.w, b.h, 2}, newFirst};
}

class ExplorerTransitionTest : public ExplorerWindowTest {
protected:
    // The old picture black (no iteration at all), then settings whose picture has no black and
    // no pure blue pixel: the Julia set of 10, where every point escapes at once.
    void PrepareDistinctPictures() {
        explorerSettings.bounds = ViewBounds{};
        explorerSettings.detail = 0;
        // The black picture must be computed before the settings below change, since it is the one
        // held when the next move begins.
        Recompute();
        explorerSettings.usePoint = false;
        explorerSettings.constantReal = 10.0;
        // Nothing is recomputed here: the next move computes the new picture from these settings.
        // The limit must not be zero, or that picture would be black as well.
        explorerSettings.detail = 5;
    }
};

TEST_F(ExplorerTransitionTest, FramesStretchTheOldAndTheNewPicture) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Edges move in equal steps and drop their fraction towards zero. Zooming in, the new
        // picture grows from {225, 150, 150, 100} to the full window in 120 frames, so after frame
        // 1 it is at 223.125, 148.75 and 153.75 by 102.5 in size, giving {223, 148, 153, 102}.
        // Zooming out draws the new picture first, so that the shrinking old one stays visible on
        // top of it.
        std::vector<std::pair<int, TransitionFrame>> frames;
    } cases[] = {
        {"zoom in", WM_LBUTTONDOWN, MK_LBUTTON, Position(300, 200),
         {{1, FrameOf({-7, -5, 615, 410}, {223, 148, 153, 102}, false)},
          {60, FrameOf({-450, -300, 1500, 1000}, {112, 75, 375, 250}, false)},
          {120, FrameOf({-900, -600, 2400, 1600}, {0, 0, 600, 400}, false)}}},
        {"zoom out", WM_RBUTTONDOWN, MK_RBUTTON, Position(300, 200),
         {{1, FrameOf({1, 1, 596, 397}, {-892, -594, 2384, 1589}, true)},
          {120, FrameOf({225, 150, 150, 100}, {0, 0, 600, 400}, true)}}},
        {"pan right", WM_CHAR, 'd', 1,
         {{1, FrameOf({-12, 0, 600, 400}, {137, 0, 600, 400}, false)},
          {12, FrameOf({-150, 0, 600, 400}, {0, 0, 600, 400}, false)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrepareDistinctPictures();
        std::set<int> keep;
        // The wanted numbers must be known before the message is sent, as the recorder keeps no
        // other frames except the last.
        for (const auto& [number, frame] : c.frames) keep.insert(number);
        Send(c.message, c.wParam, c.lParam, keep);
        for (const auto& [number, frame] : c.frames) {
            EXPECT_EQ(ExpectFrame(frames_.Kept(number), frame, number), 0) << "no clear colour";
        }
    }
}

TEST_F(ExplorerTransitionTest, WhatNeitherRectangleCoversShowsBlue) {
    // Twice as wide and half as high: the old picture narrows while the new one flattens, and the
    // corners between them are uncovered.
    PrepareDistinctPictures();
    // The default view is 3 by 2 and this one is 6 by 1 around the same centre.
    const ViewBounds to{-3.5, 2.5, -0.5, 0.5};
    frames_.Reset({1, 5, 10});
    AnimateToView(to.x1, to.x2, to.y1, to.y2, window_, 10);
    EXPECT_EQ(frames_.swaps, 11);
    // The path starts at the default view because PrepareDistinctPictures put the bounds back
    // there.
    const TransitionPath path = PlanTransition(ViewBounds{}, to, 600, 400);
    for (int number : {1, 5, 10}) {
        const TransitionFrame frame = FrameAt(path, TransitionProgress(number, 10.0f), 1, 2);
        const int clear = ExpectFrame(frames_.Kept(number), frame, number);
        if (number == 5) {
            // Halfway, the old picture spans columns 75 to 524 and the new one rows 50 to 349. The
            // four corners left over make 150 columns by 100 rows, 15000 pixels, so the bound
            // leaves ample room.
            EXPECT_GT(clear, 1000);
        }
    }
}

TEST_F(ExplorerWindowTest, TheTitleShowsEachComputation) {
    // One title when the computation begins and the plain one when it is over, so two titles stand
    // for one computation.
    const std::vector<std::string> oneComputation = {"Quorral [Computing Level]", "Quorral"};
    {
        // The braces end this recorder before the next one starts, so that the lists stay
        // separate.
        TitleRecorder titles(window_);
        Send(WM_CHAR, '=', 1);
        EXPECT_EQ(titles.titles, oneComputation);
    }
    {
        TitleRecorder titles(window_);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, Position(300, 200));
        EXPECT_EQ(titles.titles, oneComputation) << "one computation for a whole move";
    }
    EXPECT_EQ(WindowText(window_), "Quorral");
}

TEST_F(ExplorerWindowTest, DetailKeysDoubleAndHalveTheLimitAndRecompute) {
    // A view without inside points, so that even limits of a billion steps compute at once.
    explorerSettings.bounds = {0.45, 0.75, 0.0, 0.2};
    const struct {
        std::uint32_t detail;
        char key;
        // The limit is an unsigned 32-bit number. Halving drops the remainder, so 201 gives 100
        // and 1 gives 0, and from 0 neither key leads away. Doubling wraps at 4294967296:
        // 2147483648 becomes 0, and 3000000000 becomes 6000000000 - 4294967296 = 1705032704.
        std::uint32_t expected;
    } cases[] = {
        {200, '=', 400},
        {200, '-', 100},
        {201, '-', 100},
        {4, '-', 2},
        {1, '-', 0},
        {0, '=', 0},
        {0, '-', 0},
        {2147483648u, '=', 0},
        {3000000000u, '=', 1705032704u},
        {3000000000u, '-', 1500000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.detail << " " << c.key);
        // Set without recomputing, since the key press computes the picture from the changed limit
        // anyway.
        explorerSettings.detail = c.detail;
        TitleRecorder titles(window_);
        Send(WM_CHAR, static_cast<WPARAM>(c.key), 1);
        EXPECT_EQ(explorerSettings.detail, c.expected);
        EXPECT_EQ(titles.titles.size(), 2u) << "recomputed even when the limit stays";
        EXPECT_EQ(frames_.swaps, 1) << "presented at once, without a transition";
        ExpectPicture(frames_.last, EnginePicture(explorerSettings), "picture");
    }
}

TEST_F(ExplorerWindowTest, ResizingAndRestoringRecomputeAtTheNewSize) {
    const SIZE outer = OuterSize(300, 200);
    frames_.Reset();
    // SetWindowPos takes the outer size, hence OuterSize. It sends WM_SIZE before it returns, and
    // the pumping then handles any paint still due.
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
    PumpExplorerMessages();
    EXPECT_EQ(explorerSettings.width, 300);
    EXPECT_EQ(explorerSettings.height, 200);
    ExpectPicture(frames_.last, EnginePicture(explorerSettings), "after resize");
    ExpectPicture(CaptureClientArea(window_), EnginePicture(explorerSettings), "screen");

    // As many words in another shape: the buffer kept from the last picture serves, row by row anew.
    const SIZE turned = OuterSize(200, 300);
    SetWindowPos(window_, nullptr, 0, 0, turned.cx, turned.cy, SWP_NOMOVE | SWP_NOZORDER);
    PumpExplorerMessages();
    EXPECT_EQ(explorerSettings.width, 200);
    EXPECT_EQ(explorerSettings.height, 300);
    ExpectPicture(CaptureClientArea(window_), EnginePicture(explorerSettings), "screen, turned");
    // Back to 300 x 200, the size that the restore further down is expected to bring back.
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
    PumpExplorerMessages();

    {
        TitleRecorder titles(window_);
        ShowWindow(window_, SW_MINIMIZE);
        PumpExplorerMessages();
        // Minimizing reports a client area of 0 x 0, and the explorer takes that size over like
        // any other.
        EXPECT_EQ(explorerSettings.width, 0);
        EXPECT_EQ(explorerSettings.height, 0);
        EXPECT_EQ(titles.titles.size(), 2u) << "a picture of no pixels";
    }
    frames_.Reset();
    ShowWindow(window_, SW_RESTORE);
    PumpExplorerMessages();
    EXPECT_EQ(explorerSettings.width, 300);
    EXPECT_EQ(explorerSettings.height, 200);
    ExpectPicture(frames_.last, EnginePicture(explorerSettings), "after restore");
    ExpectPicture(CaptureClientArea(window_), EnginePicture(explorerSettings), "screen");
}

TEST_F(ExplorerWindowTest, PaintingPresentsThePictureHeldWithoutRecomputing) {
    TitleRecorder titles(window_);
    frames_.Reset();
    InvalidateRect(window_, nullptr, FALSE);
    // Sends WM_PAINT straight to the window without passing through the queue, so the frame is
    // there when this returns.
    UpdateWindow(window_);
    EXPECT_EQ(frames_.swaps, 1);
    EXPECT_TRUE(titles.titles.empty());
    ExpectPicture(frames_.last, EnginePicture(ExplorerSettings{}), "repainted");
    RECT update;
    // A paint that leaves the update region in place would be asked for again without end.
    EXPECT_FALSE(GetUpdateRect(window_, &update, FALSE)) << "the paint was validated";
}

TEST_F(ExplorerWindowTest, WithoutMemoryForAPictureTheOldOneStays) {
    // Taken before the key press below, so it stands for the picture already on the screen and not
    // for the doubled limit.
    const Picture before = EnginePicture(explorerSettings);
    // The buffer kept from the last picture would serve the next one of the same size: without it
    // every picture needs a new one, as after a change of size.
    ReleasePictureBuffer();
    failNothrowArrays = true;
    {
        TitleRecorder titles(window_);
        Send(WM_CHAR, '=', 1);
        EXPECT_EQ(titles.titles,
                  (std::vector<std::string>{"Quorral [Computing Level]", "Quorral"}));
        ExpectPicture(frames_.last, before, "after doubling");
    }
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Position(300, 200));
    // A move that gets no picture must leave the bounds alone, or the view and the picture shown
    // would no longer agree.
    ExpectBounds(explorerSettings.bounds, ViewBounds{});
    EXPECT_EQ(frames_.swaps, 1) << "no transition towards a picture that does not exist";
    ExpectPicture(frames_.last, before, "after the click");
    EXPECT_EQ(WindowText(window_), "Quorral");

    failNothrowArrays = false;
    Send(WM_LBUTTONDOWN, MK_LBUTTON, Position(300, 200));
    ExpectBounds(explorerSettings.bounds, {-0.875, -0.125, -0.25, 0.25});
    // Compares with the settings as they now stand, so it holds whichever limit the failed
    // doubling left behind.
    ExpectPicture(frames_.last, EnginePicture(explorerSettings), "once memory is there again");
}

TEST_F(ExplorerWindowTest, ViewsOfZeroSpanMoveWithoutATransition) {
    // The gap between 0.5 and the next double. A quarter of it is too small to separate two edges
    // near 0.5, so zooming in rounds both to the same number.
    const double spacing = std::nextafter(0.5, 1.0) - 0.5;
    explorerSettings.bounds = {0.5, 0.5 + spacing, 0.25, 0.25 + spacing};
    // Makes the picture held match this tiny view before the first move.
    Recompute();
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } moves[] = {
        {"zoom in to a span of zero", WM_LBUTTONDOWN, MK_LBUTTON},
        {"zoom out from a span of zero", WM_RBUTTONDOWN, MK_RBUTTON},
        {"pan at a span of zero", WM_CHAR, 'd'},
    };
    std::optional<ViewBounds> zeroSpan;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.name);
        // For the character message the last argument is no position but the key's repeat data,
        // which does not matter here.
        Send(move.message, move.wParam, Position(300, 200));
        const ViewBounds& view = explorerSettings.bounds;
        EXPECT_EQ(view.x2 - view.x1, 0.0);
        EXPECT_EQ(view.y2 - view.y1, 0.0);
        // Remembers where the first move ended. The later ones must stay there, as a quarter of a
        // zero span is also zero.
        if (!zeroSpan) zeroSpan = view;
        ExpectBounds(view, *zeroSpan);  // four times zero is zero
        // A transition stretches the pictures by the ratio of the two spans, and a zero span gives
        // none, so only the final picture is presented.
        EXPECT_EQ(frames_.swaps, 1);
        ExpectPicture(frames_.last, EnginePicture(explorerSettings), "picture");
    }
}

TEST_F(ExplorerWindowTest, RectanglesFarBeyondTheWindowAreLeftOut) {
    // A view a million million times narrower stretches the old picture far beyond 32 bits.
    const ViewBounds to{-0.5, -0.5 + 3e-12, -1e-12, 1e-12};
    frames_.Reset({120});
    AnimateToView(to.x1, to.x2, to.y1, to.y2, window_, 120);
    EXPECT_EQ(frames_.swaps, 121);
    ExpectBounds(explorerSettings.bounds, to);
    // By the last frame the new picture fills the window, so leaving out the old one must not
    // change a pixel.
    ExpectPicture(frames_.Kept(120), EnginePicture(explorerSettings),
                  "last frame: the new picture alone");
    ExpectPicture(frames_.last, EnginePicture(explorerSettings), "picture");
}

TEST_F(ExplorerWindowTest, EnterOpensTheConfigurationWindowWhichFollowsTheExplorer) {
    Send(WM_MOUSEMOVE, 0, Position(300, 200));
    EXPECT_EQ(frames_.swaps, 0) << "nothing to show while the window is closed";
    {
        TitleRecorder titles(window_);
        Send(WM_CHAR, '\r', 1);
        ASSERT_TRUE(IsConfigOpen());
        EXPECT_EQ(titles.titles.size(), 2u) << "recomputed once the window is open";
        EXPECT_EQ(frames_.swaps, 1);
    }
    const HWND dialog = explorerRuntime.configWindow;
    {
        TitleRecorder titles(window_);
        Send(WM_CHAR, '\r', 1);
        EXPECT_EQ(explorerRuntime.configWindow, dialog) << "no second window";
        EXPECT_TRUE(titles.titles.empty());
        EXPECT_EQ(frames_.swaps, 0);
    }

    Send(WM_MOUSEMOVE, 0, Position(300, 200));
    // Rows are shown counted from the bottom: 400 - 1 - 200 = 199.
    EXPECT_EQ(ControlText(dialog, IDC_PIXEL_COORD), "300, 199");
    {
        // The bounds are in the window before the new picture is computed.
        TitleRecorder titles(window_, IDC_X1);
        Send(WM_LBUTTONDOWN, MK_LBUTTON, Position(300, 200));
        // Fatal, because the next line reads the first entry. That entry was taken as the
        // computing title was set, before the new picture existed.
        ASSERT_EQ(titles.controlTexts.size(), 2u);
        EXPECT_EQ(titles.controlTexts[0], "-0.875");
    }
    EXPECT_EQ(ControlText(dialog, IDC_X2), "-0.125");
    EXPECT_EQ(ControlText(dialog, IDC_ZOOM), "300.");
    Send(WM_CHAR, '=', 1);
    EXPECT_EQ(ControlText(dialog, IDC_DETAIL), "400");
    const SIZE outer = OuterSize(320, 240);
    SetWindowPos(window_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
    // No pumping is needed: the size message, and with it the update of these fields, is handled
    // inside SetWindowPos.
    EXPECT_EQ(ControlText(dialog, IDC_WIDTH), "320");
    EXPECT_EQ(ControlText(dialog, IDC_HEIGHT), "240");
}

TEST_F(ExplorerWindowTest, TheGdiEngineShowsTheSameMovesAndFreesTheOldPicture) {
    // The engine switch as the configuration window makes it.
    DestroyRenderTarget(explorerRuntime.currentTarget);
    explorerSettings.engine = RenderEngine::Gdi;
    // A target made for OpenGL cannot be carried over, since under GDI a target is a memory device
    // context, as the object type checks below show.
    explorerRuntime.currentTarget = CreateRenderTarget(window_);
    Recompute();
    ExpectPicture(CaptureClientArea(window_), EnginePicture(explorerSettings), "GDI picture");

    const struct {
        UINT message;
        WPARAM wParam;
        // The moves build on one another. From the zoomed view, 'w' shifts up by a quarter of 0.5,
        // giving -0.125 to 0.375, and zooming out around 0.125 makes that 2 high, from -0.875 to
        // 1.125.
        ViewBounds expected;
    } moves[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, {-0.875, -0.125, -0.25, 0.25}},
        {WM_CHAR, 'w', {-0.875, -0.125, -0.125, 0.375}},
        {WM_RBUTTONDOWN, MK_RBUTTON, {-2.0, 1.0, -0.875, 1.125}},
    };
    for (const auto& move : moves) {
        // Must be read before the move, which replaces it.
        const RenderTarget old = explorerRuntime.currentTarget;
        Send(move.message, move.wParam, Position(300, 200));
        ExpectBounds(explorerSettings.bounds, move.expected);
        EXPECT_EQ(frames_.swaps, 0) << "no OpenGL frame";
        // GetObjectType returns 0 for a handle that no longer names a GDI object. A target left
        // alive here would leak one device context per move.
        EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(old)), 0u) << "old picture destroyed";
        EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(explorerRuntime.currentTarget)),
                  static_cast<DWORD>(OBJ_MEMDC));
        // With no swap to record, the picture can only be read back from the screen.
        ExpectPicture(CaptureClientArea(window_), EnginePicture(explorerSettings), "screen");
    }
}

}  // namespace

}  // namespace quorrals

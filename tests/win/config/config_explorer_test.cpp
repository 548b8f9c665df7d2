// The configuration window inside the running explorer: opened with Enter, the read-outs of mouse
// moves and navigation, OK and Apply with the real resize handling, and the engine switch showing
// the same picture on GDI as on OpenGL.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_window.h"
#include "config/number_format.h"
#include "explorer/explorer_shell.h"
#include "explorer/runtime_state.h"
#include "resources/resource_ids.h"
#include "tests/win/config/dialog_actions.h"
#include "tests/win/explorer/explorer_driver.h"

namespace quorrals {

namespace {

// WatchTitle compares the complete window text with this, so it has to match the program's title
// character for character. With any difference nothing is recorded, and the tests that expect a
// recomputation fail.
constexpr char kComputingTitle[] = "Quorral [Computing Level]";

// What the window showed each time a recomputation began (the title change announces it).
struct Recomputation {
    // Taken from IsWindow at the moment the title changed. It is true for an opening or an Apply
    // and false for an OK, which is how the tests tell that the dialog was gone before the work
    // began.
    bool configExists;
    std::string bounds;  // X1|X2|Y1|Y2|Zoom as shown then
};
// A global, because the hook procedure receives no pointer of the test's own. It grows until
// someone clears it, so tests clear it after opening the window; the recomputation of the opening
// would otherwise be counted with the action under test.
std::vector<Recomputation> recomputations;

// A bar follows every field, the last one too: the fresh view gives "-2.|1.|-1.|1.|0.|". Expected
// strings need that final bar.
std::string ShownBounds(HWND dialog) {
    std::string shown;
    for (int control : {IDC_X1, IDC_X2, IDC_Y1, IDC_Y2, IDC_ZOOM}) {
        shown += ControlText(dialog, control) + "|";
    }
    return shown;
}

// A WH_CALLWNDPROC hook runs before the target window's procedure gets the sent message. The
// record therefore holds what the dialog showed when the computation was announced, and an update
// made later cannot slip into it.
LRESULT CALLBACK WatchTitle(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    // The null test has to come before the std::string is built, since constructing one from a
    // null pointer is undefined; the && chain stops there.
    if (code == HC_ACTION && call->message == WM_SETTEXT && call->hwnd == explorerRuntime.mainWindow &&
        call->lParam != 0 && std::string(reinterpret_cast<const char*>(call->lParam)) == kComputingTitle) {
        HWND dialog = explorerRuntime.configWindow;
        // After an OK the stored handle no longer names a window, so there are no controls to read
        // and the record gets an empty string for its bounds.
        bool exists = IsWindow(dialog) != FALSE;
        recomputations.push_back({exists, exists ? ShownBounds(dialog) : ""});
    }
    // The call is passed on whether or not it matched, so that other hooks in the chain still see
    // it. The system ignores the first argument, hence the null.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A picture's words, bottom row first as 0x00RRGGBB.
using Words = std::vector<std::uint32_t>;

// The client area as it shows on the screen.
Words ReadScreen(HWND window) { return CaptureClientArea(window).words; }

// The client area once it shows the expected picture, or as it shows after a few seconds. A part
// that another window uncovered is repainted only when the display server's expose event has come
// back to the program, which the messages already queued need not include yet.
Words ScreenShowing(HWND window, const Words& expected) {
    constexpr DWORD kWaitMs = 5000;
    // Elapsed time is an unsigned 32-bit difference, so it stays right when the tick counter
    // wraps: a start of 4294967290 and a present count of 10 give 16 ms.
    const DWORD start = GetTickCount();
    Words shown = ReadScreen(window);
    // Ends on a match or on the time limit. Nothing is reported here: the last picture read is
    // returned either way, and the caller's EXPECT_EQ turns a timeout into a failure.
    while (shown != expected && GetTickCount() - start < kWaitMs) {
        Sleep(10);
        // The repaint is done by this thread's own message handling, so sleeping alone would wait
        // the full time without any change on the screen.
        PumpExplorerMessages();
        shown = ReadScreen(window);
    }
    return shown;
}

// Every test gets a real explorer with its own main window. Settings and runtime state are
// globals, so SetUp resets them before the start and no test sees what an earlier one changed.
class ConfigExplorerTest : public testing::Test {
protected:
    void SetUp() override {
        explorerSettings = {};
        explorerRuntime = {};
        // Moves jump straight to the new view here; the transition has tests of its own.
        explorerSettings.animationEnabled = false;
        // A fatal failure here skips the test body, but TearDown still runs; main_ and watch_ are
        // then still null.
        ASSERT_TRUE(StartExplorer(GetModuleHandleA(nullptr)));
        main_ = explorerRuntime.mainWindow;
        PumpExplorerMessages();
        // Limited to the current thread, so no module handle is needed. It is installed after the
        // start and its queued messages are dealt with, so the computation of the first picture is
        // not recorded.
        watch_ = SetWindowsHookExA(WH_CALLWNDPROC, WatchTitle, nullptr, GetCurrentThreadId());
        recomputations.clear();
    }

    void TearDown() override {
        // The hook goes before the window does, so nothing sent during the destruction reaches
        // WatchTitle. The messages left over from it are then handled before StopExplorer is
        // called.
        UnhookWindowsHookEx(watch_);
        DestroyWindow(main_);
        PumpExplorerMessages();
        StopExplorer(GetModuleHandleA(nullptr));
    }

    // Sends the character straight to the window procedure, past the keyboard and the message
    // loop. Opening also recomputes the picture once. With the window already open, the same
    // handle comes back.
    HWND OpenWithEnter() {
        SendMessageA(main_, WM_CHAR, '\r', 1);
        PumpExplorerMessages();
        return explorerRuntime.configWindow;
    }

    // Takes client coordinates with y counted from the top, whereas the read-outs count rows from
    // the bottom: in a client area 400 high, y 399 is row 0.
    void Move(int x, int y) { SendMessageA(main_, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

    // Bars stand between the four read-outs but not after the last, unlike in ShownBounds. The
    // test of infinite bounds relies on this when it cuts off the colour at the last bar.
    static std::string PixelLines(HWND dialog) {
        return ControlText(dialog, IDC_PIXEL_COORD) + "|" + ControlText(dialog, IDC_SPACE_COORD) + "|" +
               ControlText(dialog, IDC_ESCAPE_VALUE) + "|" + ControlText(dialog, IDC_COLOR);
    }

    // A client rectangle starts at 0, 0, so its right and bottom are the width and height.
    SIZE ClientSize() const {
        RECT client;
        GetClientRect(main_, &client);
        return {client.right, client.bottom};
    }

    FrameRecorder frames_;  // the last OpenGL frame, read from the back buffer before its swap
    HWND main_ = nullptr;
    HHOOK watch_ = nullptr;
};

TEST_F(ConfigExplorerTest, EnterOpensTheWindowWithTheSettingsThenRecomputes) {
    ASSERT_EQ(explorerSettings.engine, RenderEngine::OpenGL) << "OpenGL is needed here";
    HWND dialog = OpenWithEnter();
    ASSERT_TRUE(IsConfigOpen());
    EXPECT_EQ(ShownBounds(dialog), "-2.|1.|-1.|1.|0.|");
    EXPECT_EQ(ControlText(dialog, IDC_WIDTH), "600");
    EXPECT_EQ(ControlText(dialog, IDC_HEIGHT), "400");
    EXPECT_EQ(ControlText(dialog, IDC_DETAIL), "200");
    EXPECT_EQ(ControlText(dialog, IDC_REAL), "0.");
    EXPECT_EQ(ControlText(dialog, IDC_IMAG), "0.");
    EXPECT_EQ(ControlText(dialog, IDC_FORMULA), "F(z)=z^2+C");
    // Unchecked because SetUp switched the animation off before the start, so this also shows that
    // the window reads the settings and not fixed defaults.
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_ANIMATION), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_USE_POINT), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_OPENGL), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_GDI), static_cast<UINT>(BST_UNCHECKED));
    // An assertion and not an expectation, since the next line indexes the vector and must not run
    // when it is empty.
    ASSERT_EQ(recomputations.size(), 1u);
    EXPECT_TRUE(recomputations[0].configExists);

    SendMessageA(main_, WM_CHAR, '\r', 1);
    PumpExplorerMessages();
    EXPECT_EQ(explorerRuntime.configWindow, dialog) << "a second Enter opens nothing";
    EXPECT_EQ(recomputations.size(), 1u);
}

TEST_F(ConfigExplorerTest, MouseMovesShowThePixelUnderTheCursor) {
    HWND dialog = OpenWithEnter();
    struct Case {
        int x;
        int y;
        const char* lines;
    };
    // The first case traced: row 399 - 200 = 199, x = -2 + 300 * 3 / 600 = -0.5, y = -1 + 199 * 2
    // / 400 = -0.005. The cases with y 399 test the bottom row, and 400, 199 hits the origin
    // exactly. The escape value 200 equals the detail level.
    const Case cases[] = {
        {300, 200, "300, 199|-0.5, -0.005|200.|R(0), G(0), B(0) #000000"},
        {0, 399, "0, 0|-2, -1|0.640077337186388|R(0), G(0), B(132) #000084"},
        {599, 399, "599, 0|0.995, -1|1.12903170168185|R(0), G(0), B(135) #000087"},
        {400, 199, "400, 200|0, 0|200.|R(0), G(0), B(0) #000000"},
    };
    for (const Case& c : cases) {
        Move(c.x, c.y);
        EXPECT_EQ(PixelLines(dialog), c.lines) << c.x << ", " << c.y;
    }
}

TEST_F(ConfigExplorerTest, NavigationShowsTheNewViewBeforeComputingIt) {
    HWND dialog = OpenWithEnter();
    recomputations.clear();
    SendMessageA(main_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
    PumpExplorerMessages();
    const ViewBounds& b = explorerSettings.bounds;
    // Built from the bounds the click stored, with the 15 digits the fields use. The Zoom figures
    // in these tests follow (3 / (X2 - X1) - 1) * 100, so 300 means an X range of 0.75, a quarter
    // of the starting 3.
    std::string expected = FormatGeneral(b.x1, 15) + "|" + FormatGeneral(b.x2, 15) + "|" +
                           FormatGeneral(b.y1, 15) + "|" + FormatGeneral(b.y2, 15) + "|300.|";
    ASSERT_FALSE(recomputations.empty());
    // The record was made as the computation began, so equality here proves the order: fields
    // first, picture second. The check after it would pass in either order.
    EXPECT_EQ(recomputations[0].bounds, expected);
    EXPECT_EQ(ShownBounds(dialog), expected);
    // Without this, a click that moved nothing could satisfy most of the comparison, as the
    // expected text comes from the same settings.
    EXPECT_NE(ControlText(dialog, IDC_X1), "-2.");

    SendMessageA(main_, WM_CHAR, '=', 1);
    PumpExplorerMessages();
    EXPECT_EQ(ControlText(dialog, IDC_DETAIL), "400");
}

TEST_F(ConfigExplorerTest, ApplyOfNewBoundsRecomputesOnceWithoutResizing) {
    HWND dialog = OpenWithEnter();
    SetDlgItemTextA(dialog, IDC_X1, "-0.5");
    SetDlgItemTextA(dialog, IDC_X2, "0.25");
    // A detail of 0 is stored as 1, yet the field keeps the typed "0": Apply does not write the
    // corrected value back.
    SetDlgItemTextA(dialog, IDC_DETAIL, "0");
    recomputations.clear();
    Press(dialog, IDC_APPLY);
    PumpExplorerMessages();
    ASSERT_EQ(recomputations.size(), 1u);
    // The new X range of 0.75 would give a Zoom of 300; the 0 left from the opening shows that
    // Apply leaves that field alone.
    EXPECT_EQ(recomputations[0].bounds, "-0.5|0.25|-1.|1.|0.|") << "the Zoom keeps the previous view";
    EXPECT_EQ(explorerSettings.bounds.x1, -0.5);
    EXPECT_EQ(explorerSettings.detail, 1u);
    EXPECT_EQ(ControlText(dialog, IDC_DETAIL), "0");
    SIZE client = ClientSize();
    EXPECT_EQ(client.cx, 600);
    EXPECT_EQ(client.cy, 400);

    recomputations.clear();
    Press(dialog, IDC_APPLY);
    EXPECT_EQ(recomputations.size(), 1u) << "an apply without change still recomputes once";
}

TEST_F(ConfigExplorerTest, ANewSizeGivesThatClientAreaWithTheCornerKept) {
    // Moves the window off the screen's corner, so that a resize which also put it back at 0, 0
    // would be noticed. The rectangle is read after the pump, once the move has settled.
    SetWindowPos(main_, nullptr, 30, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpExplorerMessages();
    RECT before;
    GetWindowRect(main_, &before);
    HWND dialog = OpenWithEnter();
    SetDlgItemTextA(dialog, IDC_WIDTH, "801");
    SetDlgItemTextA(dialog, IDC_HEIGHT, "123");
    recomputations.clear();
    Press(dialog, IDC_APPLY);
    PumpExplorerMessages();
    ExpectResizedInPlace(main_, before, 801, 123);
    EXPECT_EQ(recomputations.size(), 2u) << "once for the platform's resize, once for the apply's";
    EXPECT_EQ(ControlText(dialog, IDC_WIDTH), "801");
}

TEST_F(ConfigExplorerTest, ASizeBeyondTheScreenKeepsWhatTheWindowGot) {
    HWND dialog = OpenWithEnter();
    // 2000 is the largest size the checks accept, so the limit met here is the screen's. The
    // second round asks again from a window that already has its limited size, when the platform
    // may have no change of size to report. Expectations use the client area found, as the
    // screen's size varies.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SetDlgItemTextA(dialog, IDC_WIDTH, "2000");
        SetDlgItemTextA(dialog, IDC_HEIGHT, "2000");
        Press(dialog, IDC_APPLY);
        PumpExplorerMessages();
        SIZE client = ClientSize();
        EXPECT_EQ(explorerSettings.width, client.cx) << attempt;
        EXPECT_EQ(explorerSettings.height, client.cy) << attempt;
        EXPECT_EQ(ControlText(dialog, IDC_WIDTH), std::to_string(client.cx)) << attempt;
        EXPECT_EQ(ControlText(dialog, IDC_HEIGHT), std::to_string(client.cy)) << attempt;
    }
}

TEST_F(ConfigExplorerTest, OkClosesTheWindowBeforeTheRecomputation) {
    HWND dialog = OpenWithEnter();
    SetDlgItemTextA(dialog, IDC_DETAIL, "0");
    recomputations.clear();
    Press(dialog, IDOK);
    PumpExplorerMessages();
    ASSERT_EQ(recomputations.size(), 1u);
    // The handle was no longer a window when the title changed, so OK destroys the dialog first
    // and applies the values afterwards.
    EXPECT_FALSE(recomputations[0].configExists);
    EXPECT_FALSE(IsConfigOpen());
    Move(300, 200);  // the read-outs stay idle
    HWND reopened = OpenWithEnter();
    // The new window is filled from the settings, where the typed 0 was stored as 1, and not from
    // the old texts.
    EXPECT_EQ(ControlText(reopened, IDC_DETAIL), "1");
}

TEST_F(ConfigExplorerTest, RefusedInputChangesNothing) {
    HWND dialog = OpenWithEnter();
    // Has to exist before the first Press: the message box is modal, and the catcher is what
    // records it.
    ExplorerBoxCatcher catcher;
    // Three faults at once: X1 of 3 lies above X2 of 1, the width is under 100 and the detail is
    // empty. One message per press shows the order of the checks: bounds, then integers, then
    // dimensions.
    SetDlgItemTextA(dialog, IDC_X1, "3");
    SetDlgItemTextA(dialog, IDC_WIDTH, "99");
    SetDlgItemTextA(dialog, IDC_DETAIL, "");
    CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, IDC_GDI);
    recomputations.clear();
    Press(dialog, IDOK);
    ASSERT_EQ(catcher.boxes.size(), 1u);
    EXPECT_EQ(catcher.boxes[0].caption, "Error in configuration");
    EXPECT_EQ(catcher.boxes[0].text, "Lower boundaries cannot exceed upper boundaries.");
    EXPECT_EQ(catcher.boxes[0].owner, dialog);
    SetDlgItemTextA(dialog, IDC_X1, "-2");
    Press(dialog, IDOK);
    ASSERT_EQ(catcher.boxes.size(), 2u);
    EXPECT_EQ(catcher.boxes[1].text, "One of the integral values is invalid");
    EXPECT_TRUE(recomputations.empty());
    // The GDI button was selected before both presses, so the engine must be among the things a
    // refusal leaves untouched.
    EXPECT_EQ(explorerSettings.engine, RenderEngine::OpenGL);
    EXPECT_EQ(explorerSettings.bounds.x1, -2.0);
    EXPECT_TRUE(IsConfigOpen());
}

// Read from the screen, so that a GDI picture hidden behind a stale OpenGL frame would show.
TEST_F(ConfigExplorerTest, GdiShowsTheSamePictureAsOpenGl) {
    ASSERT_EQ(explorerSettings.engine, RenderEngine::OpenGL) << "OpenGL is needed here";
    HWND dialog = OpenWithEnter();
    // Beside the main window, so that the whole client area can be seen.
    SetWindowPos(dialog, nullptr, 640, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    PumpExplorerMessages();
    Words openGl = frames_.last.words;
    ASSERT_EQ(openGl.size(), 600u * 400u);
    // With the bottom row first, word 200 * 600 + 400 is row 200, column 400, the origin, which is
    // black. Word 0 is the corner -2, -1 with colour 0x000084. If they were equal, a blank picture
    // could pass the comparisons below.
    ASSERT_NE(openGl[0], openGl[200 * 600 + 400]) << "a picture with something in it";
    EXPECT_EQ(ScreenShowing(main_, openGl), openGl);

    RenderTarget texture = explorerRuntime.currentTarget;
    CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, IDC_GDI);
    recomputations.clear();
    Press(dialog, IDC_APPLY);
    PumpExplorerMessages();
    EXPECT_EQ(explorerSettings.engine, RenderEngine::Gdi);
    EXPECT_NE(explorerRuntime.currentTarget, texture);
    // Under GDI the target value is a memory device context handle, while under OpenGL it is
    // something else. Asking for the object's type confirms which kind is in use.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(explorerRuntime.currentTarget)),
              static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_EQ(recomputations.size(), 1u);
    EXPECT_EQ(ScreenShowing(main_, openGl), openGl);

    // A new view under GDI reaches the screen too.
    SetDlgItemTextA(dialog, IDC_X1, "-1.5");
    Press(dialog, IDC_APPLY);
    PumpExplorerMessages();
    // GDI leaves no frame for the recorder, so the expected picture is computed from the settings
    // now in force.
    const Words gdi = EnginePicture(explorerSettings).words;
    EXPECT_EQ(ScreenShowing(main_, gdi), gdi);
    EXPECT_NE(gdi, openGl);

    RenderTarget memoryDc = explorerRuntime.currentTarget;
    // The bitmap has to be asked for while its device context exists; after the switch there is
    // nothing left to ask.
    HGDIOBJ bitmap = GetCurrentObject(reinterpret_cast<HDC>(memoryDc), OBJ_BITMAP);
    // Drops the earlier OpenGL frame, so that the comparison below needs one drawn after the
    // switch back.
    frames_.Reset();
    CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, IDC_OPENGL);
    Press(dialog, IDC_APPLY);
    PumpExplorerMessages();
    EXPECT_EQ(explorerSettings.engine, RenderEngine::OpenGL);
    // GetObjectType returns 0 for a handle that no longer names an object, which makes it a test
    // for deletion.
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(memoryDc)), 0u) << "the memory context is gone";
    EXPECT_EQ(GetObjectType(bitmap), 0u) << "and its bitmap with it";
    EXPECT_EQ(frames_.last.words, gdi);
    EXPECT_EQ(ScreenShowing(main_, gdi), gdi);
}

TEST_F(ConfigExplorerTest, GdiTargetsTakeTheirBitmapsAlongThroughMovesAndResizes) {
    HWND dialog = OpenWithEnter();
    CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, IDC_GDI);
    // Turns the animation back on, so that the clicks below take the animated path with GDI
    // targets.
    CheckDlgButton(dialog, IDC_ANIMATION, BST_CHECKED);
    Press(dialog, IDC_APPLY);
    PumpExplorerMessages();
    ASSERT_EQ(explorerSettings.engine, RenderEngine::Gdi);
    std::vector<HGDIOBJ> seen;
    // Each round notes the target and its bitmap, moves, notes the bitmap again and resizes. The
    // widths 500, 510 and 520 all differ from the one before, so every Apply is a real change of
    // size.
    for (int round = 0; round < 3; ++round) {
        seen.push_back(reinterpret_cast<HGDIOBJ>(explorerRuntime.currentTarget));
        seen.push_back(GetCurrentObject(reinterpret_cast<HDC>(explorerRuntime.currentTarget), OBJ_BITMAP));
        SendMessageA(main_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
        PumpExplorerMessages();
        seen.push_back(GetCurrentObject(reinterpret_cast<HDC>(explorerRuntime.currentTarget), OBJ_BITMAP));
        SetDlgItemTextA(dialog, IDC_WIDTH, std::to_string(500 + 10 * round).c_str());
        Press(dialog, IDC_APPLY);
        PumpExplorerMessages();
    }
    HDC current = reinterpret_cast<HDC>(explorerRuntime.currentTarget);
    HGDIOBJ currentBitmap = GetCurrentObject(current, OBJ_BITMAP);
    for (HGDIOBJ object : seen) {
        // Handles still in use at the end are rightly alive; all others collected on the way must
        // be gone.
        if (object == current || object == currentBitmap) continue;
        EXPECT_EQ(GetObjectType(object), 0u) << "a target or bitmap outlived its use";
    }
    BITMAP bitmap = {};
    GetObjectA(currentBitmap, sizeof bitmap, &bitmap);
    // The last round asks for 500 + 10 * 2 = 520, while the height was never typed and stays 400.
    EXPECT_EQ(bitmap.bmWidth, 520);
    EXPECT_EQ(bitmap.bmHeight, 400);
}

// Bounds of "-1e999" and "1e999" are in order; every pixel maps to a point that is not a number.
TEST_F(ConfigExplorerTest, InfiniteBoundsGiveADefinedPictureAndReadOuts) {
    HWND dialog = OpenWithEnter();
    // The text overflows a double, so it is read as an infinity and not refused.
    for (int control : {IDC_X1, IDC_Y1}) SetDlgItemTextA(dialog, control, "-1e999");
    for (int control : {IDC_X2, IDC_Y2}) SetDlgItemTextA(dialog, control, "1e999");
    CheckDlgButton(dialog, IDC_ANIMATION, BST_CHECKED);  // the transitions below work from it
    Press(dialog, IDC_APPLY);
    PumpExplorerMessages();
    EXPECT_TRUE(std::isinf(explorerSettings.bounds.x1));
    Move(300, 200);
    std::string lines = PixelLines(dialog);
    // The colour after the last bar is left out of the comparison. "-1.#IND" is how the number
    // format writes this kind of not-a-number value.
    EXPECT_EQ(lines.substr(0, lines.rfind('|')), "300, 199|-1.#IND, -1.#IND|-1.#IND");
    // Apply keeps the typed texts, so the fields are refreshed directly to see how infinities
    // print. The Zoom is (3 / infinity - 1) * 100 = -100.
    ShowBounds(explorerSettings.bounds.x1, explorerSettings.bounds.x2, explorerSettings.bounds.y1,
               explorerSettings.bounds.y2);
    EXPECT_EQ(ShownBounds(dialog), "-1.#INF|1.#INF|-1.#INF|1.#INF|-100.|");

    // Animated moves on from there, on both engines, keep the program running, and valid bounds
    // typed afterwards bring the picture back.
    for (int engine : {IDC_OPENGL, IDC_GDI}) {
        CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, engine);
        // The bounds are typed again for each engine, because the moves of the previous round may
        // have changed both the view and the fields.
        for (int control : {IDC_X1, IDC_Y1}) SetDlgItemTextA(dialog, control, "-1e999");
        for (int control : {IDC_X2, IDC_Y2}) SetDlgItemTextA(dialog, control, "1e999");
        Press(dialog, IDC_APPLY);
        SendMessageA(main_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
        SendMessageA(main_, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(10, 10));
        SendMessageA(main_, WM_CHAR, 'w', 1);
        PumpExplorerMessages();
        ASSERT_TRUE(IsWindow(main_));
    }
    SetDlgItemTextA(dialog, IDC_X1, "-2");
    SetDlgItemTextA(dialog, IDC_X2, "1");
    SetDlgItemTextA(dialog, IDC_Y1, "-1");
    SetDlgItemTextA(dialog, IDC_Y2, "1");
    Press(dialog, IDC_APPLY);
    Move(0, 399);
    // The same reading as in a fresh view, now after infinite bounds and with GDI, the loop's last
    // engine, selected.
    EXPECT_EQ(PixelLines(dialog), "0, 0|-2, -1|0.640077337186388|R(0), G(0), B(132) #000084");
}

}  // namespace

}  // namespace quorrals

// The configuration window on an owner of the test's own: opening and filling, the formula label,
// the read-outs, the dialog keys and every way of closing, and the checks of OK and Apply. The
// explorer's picture and render targets are replaced by recorders, so this exercises the window
// and the application of settings alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "config/config_window.h"
#include "engine/escape.h"
#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "present/render_target.h"
#include "resources/resource_ids.h"
#include "tests/win/config/dialog_driver.h"

namespace quorrals {

// Defined outside the unnamed namespace, because the configuration code refers to these same
// globals and has to link against them.
ExplorerSettings explorerSettings;
ExplorerRuntime explorerRuntime;

namespace {

// The calls are kept in one list and not as two counters, so that a test can check that the old
// target was destroyed before the new one was created.
struct TargetCall {
    const char* what;
    // The engine in the settings when the call came, which tells whether the switch was stored
    // before or after it.
    RenderEngine engine;
    RenderTarget target;
};

struct Recorder {
    int refreshes = 0;
    int presents = 0;
    std::vector<TargetCall> targetCalls;
    // The raw parameters, with the client width in the low word and the height in the high word.
    std::vector<LPARAM> sizeMessages;
    // The target in place when the latest WM_SIZE arrived. The resize handling works with it, so
    // it has to be right by then.
    RenderTarget currentAtSize = 0;
    // Raised before it is used, so the first target made is 0x5001. That keeps new targets apart
    // from the 0x4000 that SetUp gives.
    RenderTarget nextTarget = 0x5000;
    bool windowAtRefresh = false;  // the configuration window still existed when recomputing
};
// Tests assign {} to start counting afresh, which also sets nextTarget back to its first value.
Recorder recorder;

}  // namespace

void RefreshImage() {
    ++recorder.refreshes;
    // Both questions are needed: IsConfigOpen is already false for a window that is hidden and
    // waiting to be destroyed, while IsWindow still finds it.
    recorder.windowAtRefresh = IsConfigOpen() || IsWindow(explorerRuntime.configWindow);
}
void PresentImage(HWND) { ++recorder.presents; }
// Records the engine in force and returns a new number for every call, so a test can follow which
// target ended up as the current one.
RenderTarget CreateRenderTarget(HWND) {
    ++recorder.nextTarget;
    recorder.targetCalls.push_back({"create", explorerSettings.engine, recorder.nextTarget});
    return recorder.nextTarget;
}
void DestroyRenderTarget(RenderTarget target) {
    recorder.targetCalls.push_back({"destroy", explorerSettings.engine, target});
}

namespace {

constexpr char kOwnerClass[] = "ConfigWindowTestOwner";

// Stands in for the explorer's resize handling: it records the client size and shows it.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Stores the size before showing it, as the window's fields have to match the settings. It
    // does not recompute, so a refresh counted by the recorder came from the configuration code
    // itself.
    if (message == WM_SIZE) {
        explorerSettings.width = LOWORD(lParam);
        explorerSettings.height = HIWORD(lParam);
        recorder.sizeMessages.push_back(lParam);
        recorder.currentAtSize = explorerRuntime.currentTarget;
        ShowSize(explorerSettings.width, explorerSettings.height);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateOwner() {
    RECT outer = {0, 0, 600, 400};
    // Grows a client area of 600 by 400 to the outer size with frame and caption. Left and top
    // become negative, which is why the window's size is taken from differences.
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND owner = CreateWindowExA(0, kOwnerClass, "Quorral", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    // Handles what the creation left in the queue, so that later checks do not meet messages from
    // it.
    PumpExplorerMessages();
    return owner;
}

class ConfigWindowTest : public testing::Test {
protected:
    // Once for the whole suite, since registering the same class name a second time in a process
    // fails. The owners come and go with the tests.
    static void SetUpTestSuite() {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = OwnerProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kOwnerClass;
        RegisterClassExA(&windowClass);
    }

    void SetUp() override {
        explorerSettings = {};
        explorerRuntime = {};
        // Creating the owner sends WM_SIZE, so OwnerProc writes the client size into the settings
        // reset just above.
        owner_ = CreateOwner();
        ASSERT_NE(owner_, nullptr);
        explorerRuntime.mainWindow = owner_;
        explorerRuntime.currentTarget = 0x4000;
        // Has to come last: the owner's creation has already added a size message, and tests
        // expect an empty record.
        recorder = {};
    }

    // Destroying the owner takes an open configuration window with it, so tests may end without
    // closing theirs.
    void TearDown() override {
        DestroyWindow(owner_);
        PumpExplorerMessages();
    }

    // The pump lets posted messages finish before a test looks at the window. The handle comes
    // from the runtime state, where the configuration code keeps it.
    HWND Open() {
        OpenConfigWindow(owner_);
        PumpExplorerMessages();
        return explorerRuntime.configWindow;
    }

    // What the window shows, in one line per control, for comparing whole states at once.
    static std::string Shown(HWND dialog) {
        std::string shown;
        // The order fixes the columns of the expected strings. The four marks at the end stand for
        // animation, Use Point, OpenGL and GDI, so "xxx-" is all checked but GDI.
        const int texts[] = {IDC_X1, IDC_X2, IDC_Y1, IDC_Y2, IDC_ZOOM, IDC_WIDTH, IDC_HEIGHT,
                             IDC_DETAIL, IDC_REAL, IDC_IMAG, IDC_FORMULA};
        for (int control : texts) shown += ControlText(dialog, control) + "|";
        const int buttons[] = {IDC_ANIMATION, IDC_USE_POINT, IDC_OPENGL, IDC_GDI};
        for (int control : buttons) shown += IsDlgButtonChecked(dialog, control) == BST_CHECKED ? "x" : "-";
        return shown;
    }

    // Replaces the whole text. For an edit control this also raises the change notification that
    // typing would, which is what makes the formula label follow.
    static void Type(HWND dialog, int control, const char* text) { SetDlgItemTextA(dialog, control, text); }

    HWND owner_ = nullptr;
};

TEST_F(ConfigWindowTest, OpensOnTheOwnersClientAreaShowingTheSettings) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(IsConfigOpen());
    // The message loop uses this handle for dialog keys, so Tab, Enter and Escape depend on its
    // being set.
    EXPECT_EQ(explorerRuntime.dialogForMessages, dialog);
    EXPECT_TRUE(IsWindowVisible(dialog));
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), owner_);
    EXPECT_EQ(WindowText(dialog), "Fractal Configuration and Information");
    EXPECT_EQ(Shown(dialog), "-2.|1.|-1.|1.|0.|600|400|200|0.|0.|F(z)=z^2+C|xxx-");

    // The template places the window's client area: without DS_ABSALIGN it starts on the
    // owner's client corner, and the frame and caption lie outside that corner.
    POINT ownerCorner = {0, 0};
    // Compares the two client corners in screen coordinates, because the windows' outer corners
    // differ by frame and caption.
    ClientToScreen(owner_, &ownerCorner);
    POINT dialogCorner = {0, 0};
    ClientToScreen(dialog, &dialogCorner);
    EXPECT_EQ(dialogCorner.x, ownerCorner.x);
    EXPECT_EQ(dialogCorner.y, ownerCorner.y);
    EXPECT_EQ(recorder.refreshes, 0) << "the shell recomputes after opening, not the window";
}

TEST_F(ConfigWindowTest, OpensWithOtherSettingsInTheirFormats) {
    // The settings are changed after the owner exists, so its real size stays 600 by 400. The
    // expected 1234 and 101 can come from the settings alone.
    explorerSettings.engine = RenderEngine::Gdi;
    explorerSettings.bounds = {-0.75, -0.5, 1.0 / 3, 0.099};
    // The X range of 0.25 gives a Zoom of (3 / 0.25 - 1) * 100 = 1100. One third shows the 15
    // digits of the bounds, and 0.099 the change to an exponent.
    explorerSettings.width = 1234;
    explorerSettings.height = 101;
    // The largest 32-bit value would print as -1 if the field were filled as a signed number.
    explorerSettings.detail = 4294967295u;
    explorerSettings.animationEnabled = false;
    explorerSettings.usePoint = false;
    explorerSettings.constantReal = -0.75;
    // Constants are shown with 8 digits, in the field and in the formula: 0.66666667 and not the
    // 15 digits of a bound.
    explorerSettings.constantImag = 2.0 / 3;
    HWND dialog = Open();
    EXPECT_EQ(Shown(dialog),
              "-0.75|-0.5|0.333333333333333|9.9e-002|1100.|1234|101|4294967295|-0.75|0.66666667|"
              "F(z)=z^2-0.75+0.66666667i|---x");
}

// A label wider than its control wraps its last words onto a line the control's height cuts off
// ("Pixel Coordinate:" shows as "Pixel"): every label's text fits on one line in the window's font.
TEST_F(ConfigWindowTest, EveryLabelFitsOnOneLine) {
    HWND dialog = Open();
    ASSERT_NE(dialog, nullptr);
    int labels = 0;
    for (HWND control = GetWindow(dialog, GW_CHILD); control != nullptr;
         control = GetWindow(control, GW_HWNDNEXT)) {
        char className[16] = {};
        GetClassNameA(control, className, sizeof className);
        const std::string text = WindowText(control);
        // Passes over other classes and over labels without text. The four pixel read-outs are
        // empty at this point and so are not measured.
        if (std::string(className) != "Static" || text.empty()) continue;
        ++labels;
        HDC dc = GetDC(control);
        // A fresh device context holds the system font, so the control's own font has to be
        // selected before measuring.
        HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
        SIZE extent = {};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        char face[LF_FACESIZE] = {};
        // Reports the font actually chosen, which can differ from the one asked for; the failure
        // message names it.
        GetTextFaceA(dc, sizeof face, face);
        // The previous font goes back in before the device context is released, so that the
        // control's font is not left selected.
        SelectObject(dc, previous);
        ReleaseDC(control, dc);
        RECT client;
        GetClientRect(control, &client);
        EXPECT_LE(extent.cx, client.right) << "\"" << text << "\" in " << face << " is " << extent.cx
                                           << " pixels wide, its label " << client.right;
        EXPECT_LE(extent.cy, client.bottom) << "\"" << text << "\" in " << face;
    }
    // Guards the loop itself: if the walk found no labels, the size checks would never run. Of the
    // 21 static controls, four read-outs are still empty.
    EXPECT_EQ(labels, 17) << "the labels with a text when the window opens";
}

TEST_F(ConfigWindowTest, InfiniteBoundsShowAsInfinities) {
    HWND dialog = Open();
    ShowBounds(-INFINITY, INFINITY, -INFINITY, INFINITY);
    // 41 characters reach just into the height field: the bounds and the Zoom take 36, "600|" four
    // more, and one is the 4 of "400". So the sizes are shown to stay as they were.
    EXPECT_EQ(Shown(dialog).substr(0, 41), "-1.#INF|1.#INF|-1.#INF|1.#INF|-100.|600|4");
    // X1 equal to X2 makes the range 0, and dividing by it gives an infinite Zoom instead of a
    // fault.
    ShowBounds(1.0, 1.0, -1.0, 1.0);
    EXPECT_EQ(ControlText(dialog, IDC_ZOOM), "1.#INF");
}

TEST_F(ConfigWindowTest, TheFormulaFollowsWhatIsTyped) {
    HWND dialog = Open();
    struct Case {
        bool usePoint;
        const char* real;
        const char* imag;
        const char* formula;
    };
    // A part equal to zero is left out, so "abc", read as 0, and "-0" add nothing. A negative part
    // brings its own sign and gets no plus. Trailing characters are ignored, so " 2xyz" counts as
    // 2.
    const Case cases[] = {
        {true, "-0.75", "0.1", "F(z)=z^2+C-0.75+0.1i"},
        {false, "0.285", "0", "F(z)=z^2+0.285"},
        {true, "0", "-1", "F(z)=z^2+C-1.i"},
        {false, "abc", "-0", "F(z)=z^2"},
        {true, " 2xyz", "", "F(z)=z^2+C+2."},
        {true, "1e999", "-1e999", "F(z)=z^2+C+1.#INF-1.#INFi"},
    };
    for (const Case& c : cases) {
        // The check box is clicked as a user would, so its own notification rebuilds the label.
        if ((IsDlgButtonChecked(dialog, IDC_USE_POINT) == BST_CHECKED) != c.usePoint) {
            // BM_CLICK toggles the box and notifies the dialog; CheckDlgButton would change the
            // mark without any notification, and the label would not follow.
            SendDlgItemMessageA(dialog, IDC_USE_POINT, BM_CLICK, 0, 0);
        }
        Type(dialog, IDC_REAL, c.real);
        Type(dialog, IDC_IMAG, c.imag);
        EXPECT_EQ(ControlText(dialog, IDC_FORMULA), c.formula) << c.real << ", " << c.imag;
    }

    // The last case left the box checked, so this click clears it. The C disappears from the
    // formula while the typed constants stay.
    SendDlgItemMessageA(dialog, IDC_USE_POINT, BM_CLICK, 0, 0);
    EXPECT_EQ(ControlText(dialog, IDC_FORMULA), "F(z)=z^2+1.#INF-1.#INFi");

    // Entering or leaving a constant field rebuilds it even when nothing was typed.
    SetDlgItemTextA(dialog, IDC_FORMULA, "stale");
    // The overwritten label can come back to the right text only through the notification of
    // gaining focus, since no field changed.
    SetFocus(GetDlgItem(dialog, IDC_REAL));
    EXPECT_EQ(ControlText(dialog, IDC_FORMULA), "F(z)=z^2+1.#INF-1.#INFi");
    SetDlgItemTextA(dialog, IDC_FORMULA, "stale");
    // The focus now leaves the constant field, which must rebuild the label too; it was
    // overwritten again just before to show that.
    SetFocus(GetDlgItem(dialog, IDC_X1));
    EXPECT_EQ(ControlText(dialog, IDC_FORMULA), "F(z)=z^2+1.#INF-1.#INFi");
}

TEST_F(ConfigWindowTest, PixelInformationInItsFourFormats) {
    HWND dialog = Open();
    explorerSettings.engine = RenderEngine::OpenGL;
    struct Case {
        std::uint16_t mx;
        std::uint16_t my;
        const char* lines;
    };
    const Case cases[] = {
        {300, 200, "300, 199|-0.5, -0.005|200.|R(0), G(0), B(0) #000000"},
        {0, 399, "0, 0|-2, -1|0.640077337186388|R(0), G(0), B(132) #000084"},
        {400, 199, "400, 200|0, 0|200.|R(0), G(0), B(0) #000000"},
    };
    for (const Case& c : cases) {
        // Rows are counted from the top in my and from the bottom in the result: 200 becomes 399 -
        // 200 = 199.
        ShowPixelInfo(ProbePixel(explorerSettings, c.mx, c.my));
        std::string lines = ControlText(dialog, IDC_PIXEL_COORD) + "|" + ControlText(dialog, IDC_SPACE_COORD) +
                            "|" + ControlText(dialog, IDC_ESCAPE_VALUE) + "|" + ControlText(dialog, IDC_COLOR);
        EXPECT_EQ(lines, c.lines) << c.mx << ", " << c.my;
    }
    // A pixel made by hand, to reach values that the view does not give. The colour is 0xRRGGBB,
    // so FF, 80 and 00 print as 255, 128 and 0.
    ShowPixelInfo({7, 8, NAN, -INFINITY, NAN, 0xFF8000u});
    EXPECT_EQ(ControlText(dialog, IDC_SPACE_COORD), "1.#QNAN, -1.#INF");
    EXPECT_EQ(ControlText(dialog, IDC_ESCAPE_VALUE), "1.#QNAN");
    EXPECT_EQ(ControlText(dialog, IDC_COLOR), "R(255), G(128), B(0) #FF8000");
}

// The radio buttons carry no tab stop of their own; the platform gives the selected one a tab
// stop whenever it is checked, so Tab reaches the engine choice there and nowhere else.
TEST_F(ConfigWindowTest, TabVisitsTheFieldsTheSelectedEngineAndTheButtons) {
    HWND dialog = Open();
    // Returns the focus to X1 on every call, so the two runs can be compared. A control is
    // recorded before Tab is pressed.
    auto tabStops = [dialog] {
        SetFocus(GetDlgItem(dialog, IDC_X1));
        std::vector<int> stops;
        // There are 15 stops; the sixteenth reading must be X1 again, which shows that Tab wraps
        // around after Cancel.
        for (int i = 0; i < 16; ++i) {
            stops.push_back(GetDlgCtrlID(GetFocus()));
            PressKey(dialog, VK_TAB);
        }
        return stops;
    };
    std::vector<int> expected = {IDC_X1, IDC_X2, IDC_Y1, IDC_Y2, IDC_WIDTH, IDC_HEIGHT,
                                 IDC_USE_POINT, IDC_REAL, IDC_IMAG, IDC_DETAIL, IDC_ANIMATION,
                                 IDC_OPENGL, IDOK, IDC_APPLY, IDCANCEL, IDC_X1};
    EXPECT_EQ(tabStops(), expected);
    CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, IDC_GDI);
    // Index 11 is the place of the engine choice, between the animation box and OK. The other
    // stops must not move.
    expected[11] = IDC_GDI;
    EXPECT_EQ(tabStops(), expected);
}

// Each way of closing: the window goes, nothing typed is applied, and Enter could open a new one.
TEST_F(ConfigWindowTest, EveryWayOfClosingEndsTheWindow) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and get the
        // dialog as an argument.
        void (*close)(HWND dialog);
    };
    const Case cases[] = {
        {"Cancel", [](HWND dialog) { Press(dialog, IDCANCEL); }},
        {"Escape", [](HWND dialog) {
             // The key goes to the control with the focus, so one of the dialog's fields has to
             // have it first.
             SetFocus(GetDlgItem(dialog, IDC_X2));
             PressKey(dialog, VK_ESCAPE);
         }},
        {"close box", [](HWND dialog) { SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4", [](HWND dialog) {
             SetFocus(GetDlgItem(dialog, IDC_X2));
             // Posted and not sent, so that it passes through the message loop like a real key
             // press. Bit 29 of the last argument marks Alt as held, and the low word is the
             // repeat count of 1.
             PostMessageA(GetFocus(), WM_SYSKEYDOWN, VK_F4, 0x20000001);
             PumpExplorerMessages();
         }},
    };
    for (const Case& c : cases) {
        HWND dialog = Open();
        ASSERT_TRUE(IsWindow(dialog)) << c.name;
        // Without a changed field the test could not tell a cancelled dialog from an applied one.
        Type(dialog, IDC_X1, "0.5");
        c.close(dialog);
        // Checked before the pump: the window must count as closed at once, though its destruction
        // may wait for a posted message.
        EXPECT_FALSE(IsConfigOpen()) << c.name;
        PumpExplorerMessages();
        EXPECT_FALSE(IsWindow(dialog)) << c.name << ": no hidden window may remain";
        EXPECT_EQ(explorerSettings.bounds.x1, -2.0) << c.name;
        EXPECT_EQ(recorder.refreshes, 0) << c.name;
    }
    HWND reopened = Open();
    EXPECT_TRUE(IsConfigOpen());
    EXPECT_EQ(ControlText(reopened, IDC_X1), "-2.");
}

TEST_F(ConfigWindowTest, TheCloseBoxHidesAtOnceAndTheReadOutsStopThen) {
    HWND dialog = Open();
    // Written while the window is open, to show that the read-out works. It then serves as the
    // mark that the later call must not overwrite.
    ShowDetail(77);
    // Sent without pumping afterwards, which keeps the test in the short time when the window is
    // hidden but still exists. Its texts can still be read there.
    SendMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindowVisible(dialog));
    EXPECT_FALSE(IsConfigOpen());
    ShowDetail(99);
    ShowBounds(0, 1, 0, 1);
    ShowSize(300, 300);
    ShowOptions(false, false, 1, 1, false);
    ShowPixelInfo({1, 2, 3, 4, 5, 6});
    // All five read-out functions were called with other values. The old texts show that they
    // check whether the window is open, not whether its handle is valid.
    EXPECT_EQ(ControlText(dialog, IDC_DETAIL), "77");
    EXPECT_EQ(ControlText(dialog, IDC_X1), "-2.");
    EXPECT_EQ(ControlText(dialog, IDC_PIXEL_COORD), "");
    PumpExplorerMessages();
    EXPECT_FALSE(IsWindow(dialog));
    ShowDetail(5);  // closed and gone: still nothing to do, and no failure
}

TEST_F(ConfigWindowTest, ClosingTheOwnerClosesTheWindow) {
    HWND dialog = Open();
    DestroyWindow(owner_);
    // No pump is needed: destroying an owner destroys the windows it owns before DestroyWindow
    // returns.
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsConfigOpen());
    // TearDown destroys owner_, so it gets a living window again.
    owner_ = CreateOwner();
}

TEST_F(ConfigWindowTest, EnterInAFieldActsAsOk) {
    HWND dialog = Open();
    Type(dialog, IDC_X1, "-1.5");
    SetFocus(GetDlgItem(dialog, IDC_X1));
    // In a dialog, Enter with the focus in an edit field presses the default button, which here is
    // OK.
    PressKey(dialog, VK_RETURN);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_EQ(explorerSettings.bounds.x1, -1.5);
}

// The defaults are the texts of a freshly opened window, so a case names just the fields it
// changes. Designated initializers have to follow the order of these members.
struct Typed {
    const char* x1 = "-2.";
    const char* x2 = "1.";
    const char* y1 = "-1.";
    const char* y2 = "1.";
    const char* width = "600";
    const char* height = "400";
    const char* detail = "200";
    const char* real = "0.";
    const char* imag = "0.";
};

// Writes all nine fields, so nothing typed by an earlier case remains. The check boxes, the engine
// choice and the Zoom are not touched.
void TypeAll(HWND dialog, const Typed& typed) {
    SetDlgItemTextA(dialog, IDC_X1, typed.x1);
    SetDlgItemTextA(dialog, IDC_X2, typed.x2);
    SetDlgItemTextA(dialog, IDC_Y1, typed.y1);
    SetDlgItemTextA(dialog, IDC_Y2, typed.y2);
    SetDlgItemTextA(dialog, IDC_WIDTH, typed.width);
    SetDlgItemTextA(dialog, IDC_HEIGHT, typed.height);
    SetDlgItemTextA(dialog, IDC_DETAIL, typed.detail);
    SetDlgItemTextA(dialog, IDC_REAL, typed.real);
    SetDlgItemTextA(dialog, IDC_IMAG, typed.imag);
}

constexpr char kBounds[] = "Lower boundaries cannot exceed upper boundaries.";
constexpr char kIntegral[] = "One of the integral values is invalid";
constexpr char kDimensions[] = "Window dimensions must be between 100 and 2000.";

// Refused input: the first fault's message alone, owned by the window, and nothing changes.
TEST_F(ConfigWindowTest, RefusedInputShowsTheFirstFaultsMessage) {
    struct Case {
        const char* name;
        Typed typed;
        const char* message;
    };
    // Equal bounds are refused too, so "abc", read as 0, fails against 0. 5000000000 does not fit
    // in 32 bits and is an invalid integer, while 3000000000 fits and fails later, on the range.
    // The cases with two faults fix the order of the checks.
    const Case cases[] = {
        {"X1 equals X2", {.x1 = "1", .x2 = "1"}, kBounds},
        {"Y2 below Y1", {.y1 = "0.5", .y2 = "0.25"}, kBounds},
        {"abc against 0", {.x1 = "0", .x2 = "abc"}, kBounds},
        {"bounds and an empty width", {.x1 = "2", .width = ""}, kBounds},
        {"empty width", {.width = ""}, kIntegral},
        {"minus sign", {.height = "-5"}, kIntegral},
        {"empty detail", {.detail = ""}, kIntegral},
        {"beyond 32 bits", {.width = "5000000000"}, kIntegral},
        {"integers before dimensions", {.width = "5", .detail = ""}, kIntegral},
        {"width 99", {.width = "99"}, kDimensions},
        {"width 2001", {.width = "2001"}, kDimensions},
        {"height 99", {.height = "99"}, kDimensions},
        {"width 3000000000", {.width = "3000000000"}, kDimensions},
    };
    ExplorerBoxCatcher catcher;
    for (int command : {IDC_APPLY, IDOK}) {
        for (const Case& c : cases) {
            // A refused OK leaves the window open, so one window normally serves all cases; a new
            // one is opened only if none is there.
            HWND dialog = IsConfigOpen() ? explorerRuntime.configWindow : Open();
            TypeAll(dialog, c.typed);
            std::string before = Shown(dialog);
            catcher.boxes.clear();
            Press(dialog, command);
            ASSERT_EQ(catcher.boxes.size(), 1u) << c.name;
            const CaughtBox& box = catcher.boxes[0];
            EXPECT_EQ(box.caption, "Error in configuration") << c.name;
            EXPECT_EQ(box.text, c.message) << c.name;
            EXPECT_EQ(box.owner, dialog) << c.name;
            EXPECT_EQ(box.buttons, static_cast<UINT>(IDOK)) << c.name << ": an OK button only";
            EXPECT_TRUE(IsWindow(dialog) && IsConfigOpen()) << c.name;
            EXPECT_EQ(Shown(dialog), before) << c.name << ": the texts stay as typed";
            EXPECT_EQ(explorerSettings.bounds.x1, -2.0) << c.name;
            EXPECT_EQ(explorerSettings.width, 600) << c.name;
            // The recorder is not reset inside the loops, so this covers all cases so far. Both
            // counts start at 0 and only grow, so a sum of 0 means that both are 0.
            EXPECT_EQ(recorder.refreshes + recorder.presents, 0) << c.name;
            EXPECT_TRUE(recorder.sizeMessages.empty() && recorder.targetCalls.empty()) << c.name;
        }
    }
}

TEST_F(ConfigWindowTest, ApplyStoresTheValuesAndKeepsTheTexts) {
    struct Case {
        const char* name;
        Typed typed;
        ViewBounds bounds;
        std::uint32_t detail;
        double constantReal;
        double constantImag;
    };
    // "0.01d1" is 0.1, since d is accepted as an exponent letter. The blanks push the 5 beyond the
    // 38th character, so just the sign is read and X1 is 0. As signed 32-bit numbers the two large
    // details are negative, and like 0 they are stored as 1.
    const Case cases[] = {
        {"as shown", {}, {-2, 1, -1, 1}, 200, 0, 0},
        {"new view", {.x1 = "-0.5", .x2 = "0.25", .y1 = "-0.125", .y2 = "0.375"},
         {-0.5, 0.25, -0.125, 0.375}, 200, 0, 0},
        {"prefixes", {.x1 = " -1.5e0xyz", .real = "abc", .imag = "0.01d1"}, {-1.5, 1, -1, 1}, 200, 0, 0.1},
        {"only 38 characters count",
         {.x1 = "                                     -5", .real = "0.12345678901234567890123456789012345678"},
         {0, 1, -1, 1}, 200, 0.12345678901234567890123456789012345, 0},
        {"detail 0", {.detail = "0"}, {-2, 1, -1, 1}, 1, 0, 0},
        {"detail 2147483648", {.detail = "2147483648"}, {-2, 1, -1, 1}, 1, 0, 0},
        {"detail 4294967295", {.detail = "4294967295"}, {-2, 1, -1, 1}, 1, 0, 0},
        {"infinite bounds", {.x1 = "-1e999", .x2 = "1e999", .y1 = "-1e999", .y2 = "1e999"},
         {-INFINITY, INFINITY, -INFINITY, INFINITY}, 200, 0, 0},
    };
    ExplorerBoxCatcher catcher;
    HWND dialog = Open();
    for (const Case& c : cases) {
        recorder = {};
        TypeAll(dialog, c.typed);
        // A text that no calculation could produce, so any rewriting of the Zoom by Apply would
        // show in the comparison below.
        SetDlgItemTextA(dialog, IDC_ZOOM, "zoom before");
        std::string typed = Shown(dialog);
        Press(dialog, IDC_APPLY);
        // The message after << is evaluated only when the check fails, that is when there is a
        // box, so indexing the first one is valid there.
        EXPECT_TRUE(catcher.boxes.empty()) << c.name << ": " << catcher.boxes[0].text;
        catcher.boxes.clear();
        EXPECT_TRUE(IsWindow(dialog) && IsConfigOpen()) << c.name;
        EXPECT_EQ(Shown(dialog), typed) << c.name;
        const ExplorerSettings& s = explorerSettings;
        EXPECT_EQ(s.bounds.x1, c.bounds.x1) << c.name;
        EXPECT_EQ(s.bounds.x2, c.bounds.x2) << c.name;
        EXPECT_EQ(s.bounds.y1, c.bounds.y1) << c.name;
        EXPECT_EQ(s.bounds.y2, c.bounds.y2) << c.name;
        EXPECT_EQ(s.detail, c.detail) << c.name;
        EXPECT_EQ(s.constantReal, c.constantReal) << c.name;
        EXPECT_EQ(s.constantImag, c.constantImag) << c.name;
        // Same engine, same size: one recomputation and one presentation, no resize.
        EXPECT_EQ(recorder.refreshes, 1) << c.name;
        EXPECT_EQ(recorder.presents, 1) << c.name;
        EXPECT_TRUE(recorder.sizeMessages.empty()) << c.name;
    }
}

TEST_F(ConfigWindowTest, ApplyTakesTheCheckBoxesAndTheMode) {
    HWND dialog = Open();
    CheckDlgButton(dialog, IDC_ANIMATION, BST_UNCHECKED);
    // A click, so that the dialog is notified and drops the C from the label; for the animation
    // box above, setting the mark is enough.
    SendDlgItemMessageA(dialog, IDC_USE_POINT, BM_CLICK, 0, 0);
    TypeAll(dialog, {.real = "-0.75", .imag = "0.1"});
    Press(dialog, IDC_APPLY);
    EXPECT_FALSE(explorerSettings.animationEnabled);
    EXPECT_FALSE(explorerSettings.usePoint);
    // The window has no field for this number, so Apply must leave the default as it was.
    EXPECT_EQ(explorerSettings.animationFrames, 120u);
    EXPECT_EQ(ControlText(dialog, IDC_FORMULA), "F(z)=z^2-0.75+0.1i");
}

TEST_F(ConfigWindowTest, OkClosesTheWindowBeforeApplying) {
    HWND dialog = Open();
    TypeAll(dialog, {.x2 = "0.5", .detail = "0"});
    Press(dialog, IDOK);
    EXPECT_FALSE(IsWindow(dialog));
    EXPECT_FALSE(IsConfigOpen());
    EXPECT_EQ(explorerSettings.bounds.x2, 0.5);
    EXPECT_EQ(recorder.refreshes, 1);
    // False means that the dialog was neither open nor merely hidden when the picture was
    // recomputed.
    EXPECT_FALSE(recorder.windowAtRefresh);
    HWND reopened = Open();
    EXPECT_EQ(ControlText(reopened, IDC_DETAIL), "1");
    EXPECT_EQ(ControlText(reopened, IDC_X2), "0.5");
    // Follows from the new X range of 2.5: (3 / 2.5 - 1) * 100 = 20. Opening computes the Zoom
    // afresh, unlike Apply.
    EXPECT_EQ(ControlText(reopened, IDC_ZOOM), "20.");
}

TEST_F(ConfigWindowTest, ANewSizeResizesTheClientAreaInPlace) {
    // Away from the screen's corner, so that a resize which moved the window would be seen.
    SetWindowPos(owner_, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PumpExplorerMessages();
    RECT before;
    GetWindowRect(owner_, &before);
    HWND dialog = Open();
    TypeAll(dialog, {.width = "801", .height = "123"});
    Press(dialog, IDC_APPLY);
    ExpectResizedInPlace(owner_, before, 801, 123);
    EXPECT_EQ(ControlText(dialog, IDC_WIDTH), "801");
    EXPECT_EQ(ControlText(dialog, IDC_HEIGHT), "123");
    // The platform's WM_SIZE during the resize, then the one sent with the size it gave.
    ASSERT_EQ(recorder.sizeMessages.size(), 2u);
    // The second message carries the size actually obtained; here nothing limits it, so it equals
    // the typed one.
    EXPECT_EQ(recorder.sizeMessages[1], MAKELPARAM(801, 123));
    EXPECT_EQ(recorder.refreshes, 0) << "the resize handling recomputes, not the apply";
}

TEST_F(ConfigWindowTest, SwitchingTheEngineReplacesTheTargetUnderEachEngine) {
    HWND dialog = Open();
    // Selecting a button changes nothing yet: the engine is read from the buttons when Apply is
    // pressed.
    CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, IDC_GDI);
    Press(dialog, IDC_APPLY);
    EXPECT_EQ(explorerSettings.engine, RenderEngine::Gdi);
    ASSERT_EQ(recorder.targetCalls.size(), 2u);
    EXPECT_STREQ(recorder.targetCalls[0].what, "destroy");
    // The old target has to be destroyed while the settings still name the engine that made it,
    // and the new one created after the engine was changed.
    EXPECT_EQ(recorder.targetCalls[0].engine, RenderEngine::OpenGL);
    EXPECT_EQ(recorder.targetCalls[0].target, 0x4000u);
    EXPECT_STREQ(recorder.targetCalls[1].what, "create");
    EXPECT_EQ(recorder.targetCalls[1].engine, RenderEngine::Gdi);
    EXPECT_EQ(explorerRuntime.currentTarget, recorder.targetCalls[1].target);
    // The size did not change, so the platform sends no WM_SIZE; this one comes from the apply, to
    // have the picture made for the new engine.
    ASSERT_EQ(recorder.sizeMessages.size(), 1u);
    EXPECT_EQ(recorder.sizeMessages[0], MAKELPARAM(600, 400));
    // The GDI target must already be current when the size message arrives, since the resize
    // handling works on it.
    EXPECT_EQ(recorder.currentAtSize, recorder.targetCalls[1].target);
    EXPECT_EQ(recorder.refreshes, 0);

    RenderTarget gdiTarget = explorerRuntime.currentTarget;
    recorder = {};
    CheckRadioButton(dialog, IDC_OPENGL, IDC_GDI, IDC_OPENGL);
    Press(dialog, IDC_APPLY);
    EXPECT_EQ(explorerSettings.engine, RenderEngine::OpenGL);
    // Going to OpenGL, the apply destroys the GDI target but creates none, so the list holds a
    // single call.
    ASSERT_EQ(recorder.targetCalls.size(), 1u);
    EXPECT_STREQ(recorder.targetCalls[0].what, "destroy");
    EXPECT_EQ(recorder.targetCalls[0].engine, RenderEngine::Gdi);
    EXPECT_EQ(recorder.targetCalls[0].target, gdiTarget);
    ASSERT_EQ(recorder.sizeMessages.size(), 1u);
    // The current target is cleared before the message is sent, so the handle of the destroyed one
    // cannot be used again.
    EXPECT_EQ(recorder.currentAtSize, 0u) << "the resize handling makes the OpenGL target";
}

}  // namespace

}  // namespace quorrals

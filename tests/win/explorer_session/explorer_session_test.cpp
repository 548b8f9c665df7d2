// A long random session of the explorer's real main window: clicks, pans, detail keys, resizes,
// minimising, the configuration window with typed settings good and bad, and engine switches.
// After every step the window answers, its title is back, the configuration window shows what it
// must, and the picture on screen is the engine's picture of the view the steps must have reached,
// worked out by the test from the navigation rules and the typed texts. At the end the GDI
// objects, OpenGL textures and memory are back where they were after a warm-up.
//   QUORRALS_SESSION_SEED=n     replay one session (the seed is printed at the start)
//   QUORRALS_SESSION_STEPS=n    its length (60 by default)
//   QUORRALS_SESSION_VERBOSE=1  one line per step
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "config/config_window.h"
#include "config/number_format.h"
#include "explorer/explorer_shell.h"
#include "explorer/runtime_state.h"
#include "navigation/transition_geometry.h"
#include "navigation/view_commands.h"
#include "resources/resource_ids.h"
#include "tests/win/config/dialog_actions.h"
#include "tests/win/explorer/explorer_driver.h"
#include "tests/win/explorer_session/session_model.h"
#include "tests/win/explorer_session/session_resources.h"
#include "tests/win/session_support/process_memory.h"
#include "tests/win/session_support/session_options.h"
#include "tests/win/session_support/session_random.h"
#include "tests/win/session_support/session_watchdog.h"

namespace quorrals {

namespace {

// Bounds that keep every picture cheap: a few hundred thousand pixels at up to 1024 steps.
constexpr std::uint32_t kMaxDetail = 1024;
constexpr int kMinResizeWidth = 160;
constexpr int kMaxResizeWidth = 900;
constexpr int kMinResizeHeight = 100;
constexpr int kMaxResizeHeight = 620;
// What the program allocates comes back to the byte but for a few blocks of the platform's own
// caches; the commit charge also holds the host graphics driver's memory, which moves by up to
// some 15 MiB between equal states, while a leaked rendering context or device costs more.
constexpr std::size_t kHeapTolerance = std::size_t{64} << 10;
constexpr std::size_t kMemoryTolerance = std::size_t{32} << 20;

enum class Kind {
    LeftClick, RightClick, Pan, DoubleDetail, HalveDetail, Resize, Minimise, Restore,
    OpenConfig, Apply, SwitchEngine, CloseConfig
};

enum class Closing { CancelButton, EscapeKey, CloseBox };

struct Step {
    Kind kind = Kind::OpenConfig;
    int x = 0;  // click position or new client size
    int y = 0;
    char key = 0;
    int button = IDC_APPLY;  // Apply or OK
    Closing closing = Closing::CancelButton;
    DialogFields typed;  // every field and button of the window when Apply or OK is pressed
};

Step StepOf(Kind kind) {
    Step step;
    step.kind = kind;
    return step;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Describe(const Step& step) {
    const char* press = step.button == IDOK ? "OK" : "Apply";
    const DialogFields& t = step.typed;
    switch (step.kind) {
        case Kind::LeftClick:
            return "left click at " + std::to_string(step.x) + ", " + std::to_string(step.y);
        case Kind::RightClick:
            return "right click at " + std::to_string(step.x) + ", " + std::to_string(step.y);
        case Kind::Pan: return std::string("key '") + step.key + "'";
        case Kind::DoubleDetail: return "key '='";
        case Kind::HalveDetail: return "key '-'";
        case Kind::Resize:
            return "resize to a client area of " + std::to_string(step.x) + " x " + std::to_string(step.y);
        case Kind::Minimise: return "minimise";
        case Kind::Restore: return "restore";
        case Kind::OpenConfig: return "Enter";
        case Kind::SwitchEngine:
            return std::string("engine ") + (t.openGl ? "OpenGL" : "WIN32 GDI") + " and " + press;
        case Kind::Apply:
            return std::string(press) + " with X1 " + Quoted(t.x1) + " X2 " + Quoted(t.x2) + " Y1 " +
                   Quoted(t.y1) + " Y2 " + Quoted(t.y2) + " Width " + Quoted(t.width) + " Height " +
                   Quoted(t.height) + " Detail " + Quoted(t.detail) + " Real " + Quoted(t.real) +
                   " Imag " + Quoted(t.imag) + " Animation " + (t.animation ? "on" : "off") +
                   " Use Point " + (t.usePoint ? "on" : "off");
        case Kind::CloseConfig:
            return step.closing == Closing::CancelButton ? "Cancel"
                   : step.closing == Closing::EscapeKey  ? "Escape in the configuration window"
                                                         : "close box of the configuration window";
    }
    return "?";
}

// A real number typed in one of the forms the window reads: plain, with the window's own digits,
// with blanks and trailing letters around it, or with a "D" exponent.
std::string RealText(SessionRandom& random, double value) {
    char text[64] = {};
    switch (random.Below(4)) {
        case 0: std::snprintf(text, sizeof text, "%.17g", value); break;
        case 1: return FormatGeneral(value, 15);
        case 2: std::snprintf(text, sizeof text, " %.12g xyz", value); break;
        default: {
            std::snprintf(text, sizeof text, "%.16e", value);
            std::string form = text;
            form[form.find('e')] = 'D';
            return form;
        }
    }
    return text;
}

std::string IntegerText(SessionRandom& random, int value) {
    std::string text = std::to_string(value);
    if (random.Percent(15)) text.insert(text.begin(), '0');
    return text;
}

// Texts for OK or Apply: mostly a valid set, else one of the faults each check refuses.
DialogFields TypedSettings(SessionRandom& random, const DialogFields& shown) {
    DialogFields typed = shown;
    const double cx = random.Between(-2.0, 0.6);
    const double cy = random.Between(-1.0, 1.0);
    const double hx = 1.5 / std::pow(10.0, random.Between(0.0, 5.0));
    const double hy = hx * random.Between(0.4, 1.0);
    double x1 = cx - hx, x2 = cx + hx, y1 = cy - hy, y2 = cy + hy;
    // Half of the time the size stays as shown, so that the picture is recomputed in place.
    if (random.Percent(50)) {
        typed.width = IntegerText(random, kMinResizeWidth + random.Below(kMaxResizeWidth - kMinResizeWidth + 1));
        typed.height =
            IntegerText(random, kMinResizeHeight + random.Below(kMaxResizeHeight - kMinResizeHeight + 1));
    }
    static const char* const kOddDetails[] = {"0", "4294967295", "2147483648"};
    typed.detail = random.Percent(10) ? kOddDetails[random.Below(3)]
                                      : IntegerText(random, 1 + random.Below(800));

    const int fault = random.Below(100);
    if (fault >= 60 && fault < 75) {  // bounds out of order
        switch (random.Below(3)) {
            case 0: std::swap(x1, x2); break;
            case 1: std::swap(y1, y2); break;
            default: x2 = x1; break;
        }
    } else if (fault >= 75 && fault < 87) {  // a field that holds no unsigned 32-bit number
        static const char* const kUnreadable[] = {"", "5000000000", "-5", "abc"};
        std::string* field[] = {&typed.width, &typed.height, &typed.detail};
        *field[random.Below(3)] = kUnreadable[random.Below(4)];
    } else if (fault >= 87) {  // a client size out of range
        static const char* const kOutOfRange[] = {"99", "2001", "0", "3000000000", "50"};
        (random.Percent(50) ? typed.width : typed.height) = kOutOfRange[random.Below(5)];
    }
    typed.x1 = RealText(random, x1);
    typed.x2 = x2 == x1 ? typed.x1 : RealText(random, x2);
    typed.y1 = RealText(random, y1);
    typed.y2 = RealText(random, y2);
    if (random.Percent(30)) {
        typed.real = RealText(random, random.Between(-1.0, 1.0));
        typed.imag = RealText(random, random.Between(-1.0, 1.0));
    }
    if (random.Percent(25)) typed.animation = !typed.animation;
    if (random.Percent(20)) typed.usePoint = !typed.usePoint;
    return typed;
}

// The settings that decide the picture, so that an unchanged view is not computed again.
bool SamePicture(const ExplorerSettings& a, const ExplorerSettings& b) {
    return a.width == b.width && a.height == b.height && a.bounds.x1 == b.bounds.x1 &&
           a.bounds.x2 == b.bounds.x2 && a.bounds.y1 == b.bounds.y1 && a.bounds.y2 == b.bounds.y2 &&
           a.detail == b.detail && a.usePoint == b.usePoint && a.constantReal == b.constantReal &&
           a.constantImag == b.constantImag;
}

// What the objects alive now and not before are, for the failure message.
std::string NewObjects(const std::vector<void*>& before, const std::vector<void*>& after) {
    std::string text;
    for (void* handle : after) {
        // Regions come and go inside the platform's painting, under new handles each time.
        if (GetObjectType(handle) == OBJ_REGION) continue;
        if (std::find(before.begin(), before.end(), handle) != before.end()) continue;
        text += (text.empty() ? "" : "; ") + DescribeGdiObject(handle);
    }
    return text;
}

struct Resources {
    std::map<int, int> gdiObjects;
    std::vector<void*> gdiHandles;
    int textures = 0;
    std::size_t memory = 0;
    std::size_t heapBytes = 0;
};

class ExplorerSession : public testing::Test {
protected:
    void SetUp() override {
        std::printf("explorer session: seed %llu, %d steps; replay with QUORRALS_SESSION_SEED=%llu "
                    "QUORRALS_SESSION_STEPS=%d\n",
                    static_cast<unsigned long long>(options_.seed), options_.steps,
                    static_cast<unsigned long long>(options_.seed), options_.steps);
        std::fflush(stdout);
        // The pointer in a corner that no window of the session reaches: a window edge moving under
        // it would make the platform load a sizing cursor (three bitmaps) the first time.
        SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, 0);
        ResetExplorerState();
        ASSERT_TRUE(StartExplorer(GetModuleHandleA(nullptr)));
        main_ = explorerRuntime.mainWindow;
        PumpExplorerMessages();
        lastFrame_ = frames_.last;
    }

    void TearDown() override {
        if (IsWindow(main_)) DestroyWindow(main_);
        PumpExplorerMessages();
        StopExplorer(GetModuleHandleA(nullptr));
    }

    std::string Label(const std::string& number, const Step& step) const {
        return "seed " + std::to_string(options_.seed) + ", step " + number + " (" + Describe(step) + ")";
    }

    // Runs one step and checks what it must have left; false once anything failed.
    bool RunStep(const std::string& number, const Step& step) {
        const std::string label = Label(number, step);
        SCOPED_TRACE(label);
        watchdog_.Begin(label);
        if (options_.verbose) {
            std::printf("%s\n", label.c_str());
            std::fflush(stdout);
        }
        frames_.Reset();
        Perform(step);
        PumpExplorerMessages();
        if (frames_.swaps > 0) lastFrame_ = frames_.last;
        CheckState();
        watchdog_.Begin("");
        if (options_.verbose) {
            std::vector<void*> handles = GdiHandles();
            std::printf("  GDI objects %zu (new: %s), committed memory %.1f MiB, heap bytes %zu\n",
                        handles.size(), NewObjects(verboseHandles_, handles).c_str(),
                        CommittedMemory() / 1048576.0, ProgramHeapBytes());
            std::fflush(stdout);
            verboseHandles_ = std::move(handles);
        }
        return !HasFailure();
    }

    void Perform(const Step& step) {
        ExplorerSettings& s = model_.settings;
        switch (step.kind) {
            case Kind::LeftClick:
                if (auto view = ZoomInBounds(s.bounds, s.width, s.height, static_cast<std::uint16_t>(step.x),
                                             static_cast<std::uint16_t>(step.y))) {
                    ModelMove(model_, *view);
                }
                Click(WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, step);
                break;
            case Kind::RightClick:
                ModelMove(model_, ZoomOutBounds(s.bounds));
                Click(WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, step);
                break;
            case Kind::Pan:
                ModelMove(model_, *PanBounds(s.bounds, step.key));
                PostMessageA(main_, WM_CHAR, static_cast<WPARAM>(step.key), 1);
                break;
            case Kind::DoubleDetail:
                ModelDetail(model_, DoubledDetail(s.detail));
                PostMessageA(main_, WM_CHAR, '=', 1);
                break;
            case Kind::HalveDetail:
                ModelDetail(model_, HalvedDetail(s.detail));
                PostMessageA(main_, WM_CHAR, '-', 1);
                break;
            case Kind::Resize: {
                // A size equal to the current one brings no WM_SIZE, and so no new read-out.
                if (step.x != s.width || step.y != s.height) {
                    ModelResize(model_, static_cast<std::uint16_t>(step.x), static_cast<std::uint16_t>(step.y));
                }
                model_.restoredWidth = static_cast<std::uint16_t>(step.x);
                model_.restoredHeight = static_cast<std::uint16_t>(step.y);
                const SIZE outer = OuterSize(step.x, step.y);
                SetWindowPos(main_, nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
                break;
            }
            case Kind::Minimise:
                model_.minimised = true;
                ModelResize(model_, 0, 0);
                ShowWindow(main_, SW_MINIMIZE);
                break;
            case Kind::Restore:
                model_.minimised = false;
                ModelResize(model_, model_.restoredWidth, model_.restoredHeight);
                ShowWindow(main_, SW_RESTORE);
                break;
            case Kind::OpenConfig:
                OpenConfig();
                break;
            case Kind::Apply:
            case Kind::SwitchEngine:
                Type(step.typed);
                Press(step.button);
                break;
            case Kind::CloseConfig:
                CloseConfig(step.closing);
                break;
        }
    }

    void Click(UINT down, UINT up, WPARAM buttons, const Step& step) {
        const LPARAM position = MAKELPARAM(step.x, step.y);
        PostMessageA(main_, down, buttons, position);
        PostMessageA(main_, up, 0, position);
    }

    HWND Dialog() const { return explorerRuntime.configWindow; }

    void OpenConfig() {
        const bool wasOpen = model_.configOpen;
        ModelOpenConfig(model_);
        PostMessageA(main_, WM_CHAR, '\r', 1);
        PumpExplorerMessages();
        if (wasOpen || !IsConfigOpen()) return;
        // In the bottom-right corner of the screen, clear of every client area the steps make.
        RECT outer;
        GetWindowRect(Dialog(), &outer);
        SetWindowPos(Dialog(), nullptr, GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left),
                     GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // What the user types and clicks before pressing OK or Apply.
    void Type(const DialogFields& typed) {
        HWND dialog = Dialog();
        DialogFields& shown = model_.fields;
        const std::pair<int, const std::string*> texts[] = {
            {IDC_X1, &typed.x1},         {IDC_X2, &typed.x2},         {IDC_Y1, &typed.y1},
            {IDC_Y2, &typed.y2},         {IDC_WIDTH, &typed.width},   {IDC_HEIGHT, &typed.height},
            {IDC_DETAIL, &typed.detail}, {IDC_REAL, &typed.real},     {IDC_IMAG, &typed.imag}};
        for (const auto& [control, text] : texts) {
            if (ControlText(dialog, control) != *text) SetDlgItemTextA(dialog, control, text->c_str());
        }
        if (typed.animation != shown.animation) ClickButton(IDC_ANIMATION);
        if (typed.usePoint != shown.usePoint) ClickButton(IDC_USE_POINT);
        if (typed.openGl != shown.openGl) ClickButton(typed.openGl ? IDC_OPENGL : IDC_GDI);
        const std::string zoom = shown.zoom;
        shown = typed;
        shown.zoom = zoom;
    }

    void ClickButton(int control) { SendMessageA(GetDlgItem(Dialog(), control), BM_CLICK, 0, 0); }

    void Press(int button) {
        const ApplyOutcome outcome = ExpectApply(model_);
        if (outcome.message != nullptr) {
            expectedBoxes_.push_back(outcome.message);
        } else {
            if (button == IDOK) model_.configOpen = false;
            ExplorerSettings& s = model_.settings;
            const bool engineChanged = outcome.settings.engine != s.engine;
            const bool sizeChanged = outcome.settings.width != s.width || outcome.settings.height != s.height;
            const std::uint16_t width = outcome.settings.width;
            const std::uint16_t height = outcome.settings.height;
            s = outcome.settings;
            s.width = model_.restoredWidth;
            s.height = model_.restoredHeight;
            // The resize handling runs (and writes the size) when the size or the engine changed.
            if (sizeChanged || engineChanged) ModelResize(model_, width, height);
            model_.restoredWidth = width;
            model_.restoredHeight = height;
        }
        quorrals::Press(Dialog(), button);
    }

    void CloseConfig(Closing closing) {
        model_.configOpen = false;
        HWND dialog = Dialog();
        switch (closing) {
            case Closing::CancelButton:
                quorrals::Press(dialog, IDCANCEL);
                break;
            case Closing::EscapeKey:
                // Through the loop's dialog keyboard handling, as a key pressed in a field.
                PostMessageA(GetDlgItem(dialog, IDC_X1), WM_KEYDOWN, VK_ESCAPE, 1);
                PostMessageA(GetDlgItem(dialog, IDC_X1), WM_KEYUP, VK_ESCAPE, 0xC0000001);
                break;
            case Closing::CloseBox:
                PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
        }
    }

    const Picture& ExpectedPicture() {
        if (!expectedValid_ || !SamePicture(expectedFor_, model_.settings)) {
            expected_ = EnginePicture(model_.settings);
            expectedFor_ = model_.settings;
            expectedValid_ = true;
        }
        return expected_;
    }

    void CheckState() {
        const ExplorerSettings& s = model_.settings;
        DWORD_PTR answer = 0;
        ASSERT_TRUE(IsWindow(main_)) << "the main window is gone";
        EXPECT_NE(SendMessageTimeoutA(main_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer), 0)
            << "the main window does not answer";
        EXPECT_EQ(WindowText(main_), "Quorral");

        RECT client;
        GetClientRect(main_, &client);
        EXPECT_EQ(client.right, s.width) << "client width";
        EXPECT_EQ(client.bottom, s.height) << "client height";

        // The explorer's own record, as a cross-check of the view worked out here.
        const ExplorerSettings& e = explorerSettings;
        EXPECT_EQ(e.bounds.x1, s.bounds.x1);
        EXPECT_EQ(e.bounds.x2, s.bounds.x2);
        EXPECT_EQ(e.bounds.y1, s.bounds.y1);
        EXPECT_EQ(e.bounds.y2, s.bounds.y2);
        EXPECT_EQ(e.width, s.width);
        EXPECT_EQ(e.height, s.height);
        EXPECT_EQ(e.detail, s.detail);
        EXPECT_EQ(e.engine, s.engine);
        EXPECT_EQ(e.animationEnabled, s.animationEnabled);
        EXPECT_EQ(e.usePoint, s.usePoint);
        EXPECT_EQ(e.constantReal, s.constantReal);
        EXPECT_EQ(e.constantImag, s.constantImag);
        EXPECT_EQ(IsConfigOpen(), model_.configOpen);
        if (model_.configOpen) CheckDialog();

        ASSERT_EQ(boxes_.boxes.size(), expectedBoxes_.size()) << "message boxes";
        for (std::size_t i = 0; i < boxes_.boxes.size(); ++i) {
            const CaughtBox& box = boxes_.boxes[i];
            EXPECT_EQ(box.caption, "Error in configuration");
            EXPECT_EQ(box.text, expectedBoxes_[i]);
            EXPECT_EQ(box.owner, Dialog());
            EXPECT_EQ(box.buttons, static_cast<UINT>(IDOK)) << "an OK button only";
        }
        // Checked boxes are dropped, so that the records do not count as the program's memory.
        boxes_.boxes.clear();
        expectedBoxes_.clear();

        // OpenGL: the last frame swapped to the window; GDI: what the screen shows.
        const Picture& expected = ExpectedPicture();
        if (s.engine == RenderEngine::OpenGL) {
            ExpectPicture(lastFrame_, expected, "last OpenGL frame");
        } else {
            ExpectPicture(SettledScreen(expected), expected, "screen");
        }
        CheckTextures();
    }

    // The screen shows a window's new content a little after it was drawn, and the parts a moved
    // or closed window uncovers after their repaint: a few looks, a moment apart, before it counts.
    Picture SettledScreen(const Picture& expected) {
        Picture shown = CaptureClientArea(main_);
        std::string first;
        for (int look = 0; look < 20 && Differences(shown, expected, &first) != 0; ++look) {
            Sleep(50);
            PumpExplorerMessages();
            shown = CaptureClientArea(main_);
        }
        return shown;
    }

    void CheckDialog() {
        HWND dialog = Dialog();
        const DialogFields& f = model_.fields;
        const std::pair<int, const std::string*> texts[] = {
            {IDC_X1, &f.x1},         {IDC_X2, &f.x2},         {IDC_Y1, &f.y1},   {IDC_Y2, &f.y2},
            {IDC_ZOOM, &f.zoom},     {IDC_WIDTH, &f.width},   {IDC_HEIGHT, &f.height},
            {IDC_DETAIL, &f.detail}, {IDC_REAL, &f.real},     {IDC_IMAG, &f.imag}};
        for (const auto& [control, text] : texts) {
            EXPECT_EQ(ControlText(dialog, control), *text) << "configuration window control " << control;
        }
        const auto ticked = [&](int control) { return IsDlgButtonChecked(dialog, control) == BST_CHECKED; };
        EXPECT_EQ(ticked(IDC_ANIMATION), f.animation);
        EXPECT_EQ(ticked(IDC_USE_POINT), f.usePoint);
        EXPECT_EQ(ticked(IDC_OPENGL), f.openGl);
        EXPECT_EQ(ticked(IDC_GDI), !f.openGl);
        EXPECT_EQ(ControlText(dialog, IDC_FORMULA), ExpectedFormula(f));
    }

    // One texture, the current target's, lives in the current context under OpenGL; none under
    // GDI, whose switch deleted it while the context stays current.
    void CheckTextures() {
        if (model_.settings.engine == RenderEngine::OpenGL) {
            highestTexture_ = std::max<unsigned>(highestTexture_, static_cast<unsigned>(explorerRuntime.currentTarget));
        }
        const int live = CountLiveTextures(highestTexture_ + 16);
        if (live < 0) return;
        EXPECT_EQ(live, model_.settings.engine == RenderEngine::OpenGL ? 1 : 0) << "live OpenGL textures";
    }

    Resources Measure() const {
        return {CountGdiObjects(), GdiHandles(), CountLiveTextures(highestTexture_ + 16), CommittedMemory(),
                ProgramHeapBytes()};
    }

    // The heaps' bytes in use less the pictures this test keeps for itself.
    std::size_t ProgramHeapBytes() const {
        std::size_t held = 0;
        for (const Picture* picture : {&lastFrame_, &frames_.last, &expected_}) {
            held += picture->words.capacity() * sizeof(std::uint32_t);
        }
        const std::size_t inUse = HeapBytesInUse();
        return inUse > held ? inUse - held : 0;
    }

    Step Choose() {
        const bool minimised = model_.minimised;
        const bool open = model_.configOpen;
        struct Weighted {
            Kind kind;
            int weight;
        };
        const Weighted choices[] = {
            {Kind::LeftClick, 18},
            {Kind::RightClick, 7},
            {Kind::Pan, 16},
            {Kind::DoubleDetail, 6},
            {Kind::HalveDetail, 5},
            {Kind::Resize, minimised ? 0 : 6},
            {Kind::Minimise, minimised ? 0 : 3},
            {Kind::Restore, minimised ? 40 : 0},
            {Kind::OpenConfig, minimised ? 0 : open ? 2 : 16},
            {Kind::Apply, open && !minimised ? 14 : 0},
            {Kind::SwitchEngine, open && !minimised ? 10 : 0},
            {Kind::CloseConfig, open ? 5 : 0},
        };
        int total = 0;
        for (const Weighted& c : choices) total += c.weight;
        int pick = random_.Below(total);
        Step step;
        for (const Weighted& c : choices) {
            if (pick < c.weight) {
                step.kind = c.kind;
                break;
            }
            pick -= c.weight;
        }
        const ExplorerSettings& s = model_.settings;
        const int width = std::max<int>(s.width, 1);
        const int height = std::max<int>(s.height, 1);
        switch (step.kind) {
            case Kind::LeftClick:
            case Kind::RightClick:
                step.x = random_.Below(width);
                step.y = random_.Below(height);
                break;
            case Kind::Pan:
                step.key = "wasd"[random_.Below(4)];
                break;
            case Kind::DoubleDetail:
                if (DoubledDetail(s.detail) > kMaxDetail || DoubledDetail(s.detail) < s.detail) {
                    step.kind = Kind::HalveDetail;
                }
                break;
            case Kind::Resize:
                step.x = kMinResizeWidth + random_.Below(kMaxResizeWidth - kMinResizeWidth + 1);
                step.y = kMinResizeHeight + random_.Below(kMaxResizeHeight - kMinResizeHeight + 1);
                if (random_.Percent(10)) {
                    step.x = s.width;
                    step.y = s.height;
                }
                break;
            case Kind::Apply:
                step.typed = TypedSettings(random_, model_.fields);
                step.button = random_.Percent(25) ? IDOK : IDC_APPLY;
                break;
            case Kind::SwitchEngine:
                step.typed = model_.fields;
                step.typed.openGl = !step.typed.openGl;
                step.button = random_.Percent(30) ? IDOK : IDC_APPLY;
                break;
            case Kind::CloseConfig:
                step.closing = static_cast<Closing>(random_.Below(3));
                break;
            default:
                break;
        }
        return step;
    }

    // Back to the start: no configuration window, not minimised, the default settings on OpenGL
    // at 600 x 400, applied with OK.
    bool ReturnToStart(const std::string& prefix) {
        int number = 0;
        const auto next = [&] { return prefix + std::to_string(++number); };
        if (model_.minimised && !RunStep(next(), StepOf(Kind::Restore))) return false;
        if (!model_.configOpen && !RunStep(next(), StepOf(Kind::OpenConfig))) return false;
        Step apply = StepOf(Kind::Apply);
        apply.button = IDOK;
        apply.typed = {"-2", "1", "-1", "1", "", "600", "400", "200", "0", "0", true, true, true};
        return RunStep(next(), apply);
    }

    // Every kind of resource the session uses made once, so that the caches of the platform are
    // filled before the counts are taken.
    bool WarmUp() {
        Step toGdi = StepOf(Kind::SwitchEngine);
        Step click = StepOf(Kind::LeftClick);
        click.x = 300;
        click.y = 200;
        Step refused = StepOf(Kind::Apply);
        Step toOpenGl = StepOf(Kind::SwitchEngine);
        Step resize = StepOf(Kind::Resize);
        resize.x = 500;
        resize.y = 300;
        int number = 0;
        const auto next = [&] { return std::string("w").append(std::to_string(++number)); };
        if (!RunStep(next(), StepOf(Kind::OpenConfig))) return false;
        toGdi.typed = model_.fields;
        toGdi.typed.openGl = false;
        if (!RunStep(next(), toGdi) || !RunStep(next(), click)) return false;
        refused.typed = model_.fields;
        refused.typed.width = "99";
        if (!RunStep(next(), refused)) return false;
        toOpenGl.typed = model_.fields;
        toOpenGl.typed.width = std::to_string(model_.settings.width);
        toOpenGl.typed.openGl = true;
        if (!RunStep(next(), toOpenGl) || !RunStep(next(), click)) return false;
        if (!RunStep(next(), StepOf(Kind::Minimise)) || !RunStep(next(), StepOf(Kind::Restore))) return false;
        if (!RunStep(next(), resize)) return false;
        return ReturnToStart("w-end ");
    }

    const SessionOptions options_ = ReadSessionOptions();
    SessionRandom random_{options_.seed};
    SessionModel model_;
    FrameRecorder frames_;
    ExplorerBoxCatcher boxes_;
    SessionWatchdog watchdog_{"explorer", options_.stepTimeout};
    std::vector<std::string> expectedBoxes_;
    Picture lastFrame_;
    Picture expected_;
    ExplorerSettings expectedFor_;
    bool expectedValid_ = false;
    unsigned highestTexture_ = 0;
    std::vector<void*> verboseHandles_;
    HWND main_ = nullptr;
};

TEST_F(ExplorerSession, RandomStepsShowTheExpectedPictureAndLeaveNothingBehind) {
    ASSERT_EQ(explorerSettings.engine, RenderEngine::OpenGL) << "the session starts on OpenGL";
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(WarmUp());
    const Resources before = Measure();

    int done = 0;
    for (int i = 1; i <= options_.steps; ++i) {
        if (!RunStep(std::to_string(i), Choose())) break;
        done = i;
    }
    ASSERT_EQ(done, options_.steps) << "seed " << options_.seed << ": the session stopped at step "
                                    << done + 1;
    ASSERT_TRUE(ReturnToStart("end "));
    const Resources after = Measure();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    const std::string replay = "seed " + std::to_string(options_.seed) + ", after all " +
                               std::to_string(options_.steps) + " steps";
    EXPECT_FALSE(before.gdiObjects.empty()) << "the GDI handle table cannot be read";
    EXPECT_EQ(GdiDifference(before.gdiObjects, after.gdiObjects), "")
        << replay << ": GDI objects, new ones: " << NewObjects(before.gdiHandles, after.gdiHandles);
    EXPECT_EQ(after.textures, before.textures) << replay << ": live OpenGL textures";
    EXPECT_LE(after.heapBytes, before.heapBytes + kHeapTolerance) << replay << ": bytes in use in the heaps";
    EXPECT_LE(after.memory, before.memory + kMemoryTolerance) << replay << ": committed memory";

    int gdiBefore = 0, gdiAfter = 0;
    for (const auto& [type, count] : before.gdiObjects) gdiBefore += count;
    for (const auto& [type, count] : after.gdiObjects) gdiAfter += count;
    std::printf("explorer session: seed %llu, %d steps in %.1f s; GDI objects %d -> %d, live textures "
                "%d -> %d, heap bytes in use %zu -> %zu, committed memory %.1f -> %.1f MiB\n",
                static_cast<unsigned long long>(options_.seed), options_.steps, seconds, gdiBefore,
                gdiAfter, before.textures, after.textures, before.heapBytes, after.heapBytes,
                before.memory / 1048576.0, after.memory / 1048576.0);
    std::fflush(stdout);
}

}  // namespace

}  // namespace quorrals

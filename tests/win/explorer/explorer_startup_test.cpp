// The explorer's whole run and the failures of its start-up: OpenGL that cannot be set up (at
// start-up and again when the user returns to it), a window that cannot be created, and the end of
// the run when the window closes.
#include <windows.h>

#include <gtest/gtest.h>

#include "explorer/explorer_shell.h"
#include "explorer/runtime_state.h"
#include "present/render_target.h"
#include "tests/win/explorer/explorer_driver.h"

namespace quorrals {

namespace {

HINSTANCE Instance() { return GetModuleHandleA(nullptr); }

bool ClassRegistered() {
    WNDCLASSEXA info = {};
    info.cbSize = sizeof info;
    return GetClassInfoExA(Instance(), "Quorral", &info) != 0;
}

bool IsMainWindow(HWND window) {
    char className[32] = {};
    GetClassNameA(window, className, sizeof className);
    return std::string(className) == "Quorral";
}

// A window keeps the first pixel format it is given. Giving the main window another one than the
// explorer asks for, as soon as it exists, makes every OpenGL set-up for it fail for real.
LRESULT CALLBACK SpoilPixelFormat(int code, WPARAM wParam, LPARAM lParam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && sent->message == WM_CREATE && IsMainWindow(sent->hwnd)) {
        HDC dc = GetDC(sent->hwnd);
        PIXELFORMATDESCRIPTOR request = {};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.cColorBits = 32;
        const int wanted = ChoosePixelFormat(dc, &request);
        const int other = wanted == 1 ? 2 : 1;
        PIXELFORMATDESCRIPTOR format = {};
        DescribePixelFormat(dc, other, sizeof format, &format);
        SetPixelFormat(dc, other, &format);
        ReleaseDC(sent->hwnd, dc);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK RefuseMainWindow(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HCBT_CREATEWND && IsMainWindow(reinterpret_cast<HWND>(wParam))) return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

void ExpectOpenGlMessage(const CaughtBox& box, HWND owner) {
    EXPECT_EQ(box.text, "Can't initialize OpenGL, Defaulting to WIN32 GDI");
    EXPECT_EQ(box.caption, "Error initializing OpenGL");
    EXPECT_EQ(box.owner, owner);
    EXPECT_EQ(box.buttons, static_cast<UINT>(IDOK)) << "an OK button only";
}

class ExplorerStartupTest : public testing::Test {
protected:
    void SetUp() override { ResetExplorerState(); }
    void TearDown() override {
        if (IsWindow(explorerRuntime.mainWindow)) DestroyWindow(explorerRuntime.mainWindow);
        PumpExplorerMessages();
        if (ClassRegistered()) StopExplorer(Instance());
    }
};

TEST_F(ExplorerStartupTest, WithoutOpenGlTheExplorerSaysSoAndShowsItsPicturesThroughGdi) {
    HHOOK spoiler =
        SetWindowsHookExA(WH_CALLWNDPROC, SpoilPixelFormat, nullptr, GetCurrentThreadId());
    ExplorerBoxCatcher catcher;
    const bool started = StartExplorer(Instance());
    UnhookWindowsHookEx(spoiler);
    ASSERT_TRUE(started);
    PumpExplorerMessages();
    const HWND window = explorerRuntime.mainWindow;
    ASSERT_EQ(catcher.boxes.size(), 1u);
    ExpectOpenGlMessage(catcher.boxes[0], window);
    EXPECT_EQ(explorerSettings.engine, RenderEngine::Gdi);
    EXPECT_TRUE(IsWindowVisible(window));
    ExpectPicture(CaptureClientArea(window), EnginePicture(explorerSettings), "screen");

    // Back to OpenGL, as the configuration window switches engines: the resize that follows cannot
    // set it up either, says so once more and carries on with GDI.
    DestroyRenderTarget(explorerRuntime.currentTarget);
    explorerRuntime.currentTarget = 0;
    explorerSettings.engine = RenderEngine::OpenGL;
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(600, 400));
    PumpExplorerMessages();
    ASSERT_EQ(catcher.boxes.size(), 2u);
    ExpectOpenGlMessage(catcher.boxes[1], window);
    EXPECT_EQ(explorerSettings.engine, RenderEngine::Gdi);
    EXPECT_FALSE(explorerRuntime.glContextExists);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(explorerRuntime.currentTarget)),
              static_cast<DWORD>(OBJ_MEMDC));
    ExpectPicture(CaptureClientArea(window), EnginePicture(explorerSettings), "screen");

    // And it keeps working on GDI: a zoom shows the new view.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, 200));
    EXPECT_EQ(explorerSettings.bounds.x1, -0.875);
    ExpectPicture(CaptureClientArea(window), EnginePicture(explorerSettings), "screen");
    EXPECT_EQ(catcher.boxes.size(), 2u);
}

// Closes the main window once its first picture is up, from inside the explorer's own loop.
void CALLBACK CloseWhenShown(HWND, UINT, UINT_PTR timer, DWORD) {
    const HWND window = explorerRuntime.mainWindow;
    if (window != nullptr && IsWindowVisible(window)) {
        KillTimer(nullptr, timer);
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

TEST_F(ExplorerStartupTest, ARunEndsWithExitCodeZeroWhenItsWindowCloses) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, CloseWhenShown);
    ASSERT_NE(timer, 0u);
    EXPECT_EQ(RunExplorer(Instance()), 0);
    EXPECT_FALSE(IsWindow(explorerRuntime.mainWindow));
    EXPECT_EQ(explorerRuntime.currentTarget, 0u);
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(ExplorerStartupTest, AWindowThatCannotBeCreatedEndsTheRunAtOnce) {
    HHOOK refuser = SetWindowsHookExA(WH_CBT, RefuseMainWindow, nullptr, GetCurrentThreadId());
    const int exitCode = RunExplorer(Instance());
    UnhookWindowsHookEx(refuser);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(explorerRuntime.mainWindow, nullptr);
    EXPECT_EQ(FindWindowA("Quorral", nullptr), nullptr);
    EXPECT_FALSE(ClassRegistered());
}

}  // namespace

}  // namespace quorrals

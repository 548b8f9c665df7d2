// A random session with the real viewer window: resizes, minimising and restoring, keys, held
// mouse buttons, paints, with the viewer's own main-loop passes between the steps. After every step
// the view must be the one the viewer's rules give, the Direct3D set must be whole (or absent while
// the window is minimised) with every earlier set given back completely, and on a sample of steps
// the drawn frame must agree with the CPU engine.
//
//   QUORRALS_SESSION_SEED   the seed (default: from the clock; printed either way)
//   QUORRALS_SESSION_STEPS  the number of steps (default 60)
//   QUORRALS_SESSION_STEP_TIMEOUT  seconds one step may take before the run ends naming it (120)
#include <windows.h>


#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "com_pairs.h"
#include "session_plan.h"
#include "tests/win/session_support/process_memory.h"
#include "tests/win/session_support/session_options.h"
#include "tests/win/session_support/session_watchdog.h"
#include "viewer/render/direct3d_renderer.h"
#include "viewer/render/failure_texts.h"
#include "viewer/shell/run_viewer.h"
#include "viewer/shell/viewer_navigation.h"
#include "viewer/shell/viewer_window.h"
#include "viewer_test_support.h"

namespace quorrals {

namespace {

constexpr int kWarmUpSteps = 10;
// Passes after which a step whose messages never run out counts as a hang.
constexpr int kMostSettlePasses = 500;
constexpr int kIdlePasses = 2;
// Escaped points are compared where their neighbours' counts stay this close.
constexpr std::uint32_t kSteadyCounts = 6;
// Growth of private memory from the warm-up checkpoint to the end that still counts as none: a
// device left behind costs about 90 MB under Wine's software rasteriser, 200 steps grow about 1 MB.
constexpr std::size_t kMemoryGrowthLimit = std::size_t{12} << 20;
// The heaps' bytes in use come back but for what Wine keeps of every Direct3D set once it is
// released: 120 bytes of each device and 1144 of each shader assembled from its file.
constexpr std::size_t kPlatformBytesPerSet = 120 + 1144;
constexpr std::size_t kHeapGrowthLimit = std::size_t{64} << 10;

double Megabytes(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

struct MemoryReading {
    std::size_t committed = 0;
    std::size_t heapBytes = 0;
    int sets = 0;  // Direct3D sets made so far
};

MemoryReading ReadMemory() { return {CommittedMemory(), HeapBytesInUse(), CurrentSet()}; }

std::string BoundsText(const ViewBounds& b) {
    char text[128];
    std::snprintf(text, sizeof text, "(%.17g, %.17g, %.17g, %.17g)", b.x1, b.x2, b.y1, b.y2);
    return text;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) joined += "\n  " + line;
    return joined;
}

class ViewerSession : public ViewerWindowTest {
protected:
    void SetUp() override {
        std::printf("viewer session: seed %llu, %d steps (%s)\n", static_cast<unsigned long long>(seed), steps,
                    repeat.c_str());
        std::fflush(stdout);
        watchdog.Begin("the start of the viewer window (" + repeat + ")");
        ViewerWindowTest::SetUp();
        if (HasFatalFailure()) return;
        const char* failure =
            StartCountingDirect3D(rendererState.direct3d, rendererState.device, rendererState.quad);
        ASSERT_EQ(failure, nullptr) << failure;
        counting = true;
        // The set of the start-up was made before counting began: the first counted set replaces it.
        RecreateDirect3D(window);
        ASSERT_NE(CompleteDevice(), nullptr);
        expected = viewerState;
        RememberRestoredPlace();
    }

    void TearDown() override {
        watchdog.Begin("the end of the session (" + repeat + ")");
        if (counting) StopCountingDirect3D();
        ViewerWindowTest::TearDown();
    }

    // Where the window lies while it is not minimised; presses while it is minimised go there,
    // over the desktop.
    void RememberRestoredPlace() {
        clientOrigin = {0, 0};
        ClientToScreen(window, &clientOrigin);
        GetWindowRect(window, &frameRect);
        restoredWidth = expected.width;
        restoredHeight = expected.height;
    }

    // Main-loop passes until no message waits, then a few idle ones, as the program's loop runs.
    void Settle() {
        for (int pass = 0; pass < kMostSettlePasses; ++pass) {
            MSG message;
            if (!PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
                for (int idle = 0; idle < kIdlePasses; ++idle) ASSERT_TRUE(ViewerLoopPass(window, meter)) << "quit";
                return;
            }
            ASSERT_TRUE(ViewerLoopPass(window, meter)) << "the loop saw a quit message";
        }
        FAIL() << "messages still waiting after " << kMostSettlePasses << " passes";
    }

    void TakeClientSize() {
        RECT client;
        GetClientRect(window, &client);
        expected.width = static_cast<std::uint32_t>(client.right);
        expected.height = static_cast<std::uint32_t>(client.bottom);
    }

    void Resize(const SessionAction& action) {
        RECT frame = {0, 0, action.width, action.height};
        AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
        Settle();
        TakeClientSize();
        EXPECT_EQ(expected.width, static_cast<std::uint32_t>(action.width)) << "client width the system gave";
        EXPECT_EQ(expected.height, static_cast<std::uint32_t>(action.height)) << "client height the system gave";
        RememberRestoredPlace();
    }

    void Minimise() {
        ShowWindow(window, SW_MINIMIZE);
        Settle();
        minimised = true;
        TakeClientSize();
        EXPECT_EQ(expected.width, 0u);
        EXPECT_EQ(expected.height, 0u);
    }

    void Restore() {
        ShowWindow(window, SW_RESTORE);
        Settle();
        minimised = false;
        TakeClientSize();
        EXPECT_EQ(expected.width, restoredWidth) << "restored width";
        EXPECT_EQ(expected.height, restoredHeight) << "restored height";
    }

    void Key(const SessionAction& action) {
        bool typed = action.delivery == KeyDelivery::Typed;
        SHORT scan = typed ? VkKeyScanA(static_cast<char>(action.code)) : -1;
        if (typed && scan != -1 && HIBYTE(scan) == 0) {
            UINT key = LOBYTE(scan);
            LPARAM scanCode = static_cast<LPARAM>(MapVirtualKeyA(key, MAPVK_VK_TO_VSC)) << 16;
            PostMessageA(window, WM_KEYDOWN, key, scanCode | 1);
            PostMessageA(window, WM_KEYUP, key, scanCode | 1 | static_cast<LPARAM>(0xC0000000u));
        } else {
            ASSERT_FALSE(typed) << "the keyboard layout has no plain key for this character";
            PostMessageA(window, WM_CHAR, action.code, 1);
        }
        Settle();
        if (action.code <= 0xFF) ApplyViewerKey(expected, static_cast<char>(action.code));
    }

    POINT HoldPoint(const SessionAction& action) const {
        int width = static_cast<int>(restoredWidth);
        int height = static_cast<int>(restoredHeight);
        POINT at = {clientOrigin.x + std::min(width - 1, static_cast<int>(action.fx * width)),
                    clientOrigin.y + std::min(height - 1, static_cast<int>(action.fy * height))};
        if (action.place == HoldPlace::RightOfWindow) at.x = frameRect.right + 10 + static_cast<int>(action.fx * 40);
        if (action.place == HoldPlace::BelowWindow) at.y = frameRect.bottom + 10 + static_cast<int>(action.fy * 40);
        return at;
    }

    void Hold(const SessionAction& action) {
        POINT screen = HoldPoint(action);
        ASSERT_TRUE(SetCursorPos(screen.x, screen.y));
        POINT cursor;
        GetCursorPos(&cursor);
        ASSERT_EQ(cursor.x, screen.x) << "cursor placed";
        ASSERT_EQ(cursor.y, screen.y) << "cursor placed";
        ScreenToClient(window, &cursor);
        bool inside = CursorInClient(cursor.x, cursor.y, expected.width, expected.height);

        DWORD down = (action.left ? MOUSEEVENTF_LEFTDOWN : 0) | (action.right ? MOUSEEVENTF_RIGHTDOWN : 0);
        DWORD up = (action.left ? MOUSEEVENTF_LEFTUP : 0) | (action.right ? MOUSEEVENTF_RIGHTUP : 0);
        std::uint32_t framesBefore = meter.TotalFrames();
        SendButtons(down);
        for (int pass = 0; pass < action.passes; ++pass) ASSERT_TRUE(ViewerLoopPass(window, meter));
        SendButtons(up);
        Settle();

        // One step per pass with the buttons down; a press reported in the low bit of the key state
        // may give one more. How many is the one thing read from the program.
        int steps = static_cast<int>(meter.TotalFrames() - framesBefore);
        if (!inside) {
            EXPECT_EQ(steps, 0) << "zoom steps with the cursor at client (" << cursor.x << ", " << cursor.y << ")";
            return;
        }
        EXPECT_GE(steps, action.passes) << "zoom steps";
        EXPECT_LE(steps, action.passes + 1) << "zoom steps";
        double k = *ZoomFactorFor(action.left, action.right);
        for (int step = 0; step < steps; ++step) {
            expected.bounds = ZoomStep(expected.bounds, cursor.x, cursor.y, expected.width, expected.height, k);
        }
        zoomed = zoomed || steps > 0;
    }

    void Perform(const SessionAction& action) {
        switch (action.kind) {
            case ActionKind::Resize: Resize(action); break;
            case ActionKind::Minimise: Minimise(); break;
            case ActionKind::Restore: Restore(); break;
            case ActionKind::Key: Key(action); break;
            case ActionKind::Hold: Hold(action); break;
            case ActionKind::Paint:
                InvalidateRect(window, nullptr, FALSE);
                Settle();
                break;
        }
    }

    void ExpectView() {
        EXPECT_EQ(viewerState.width, expected.width);
        EXPECT_EQ(viewerState.height, expected.height);
        EXPECT_EQ(viewerState.iterations, expected.iterations);
        const ViewBounds& b = viewerState.bounds;
        const ViewBounds& e = expected.bounds;
        EXPECT_TRUE(b.x1 == e.x1 && b.x2 == e.x2 && b.y1 == e.y1 && b.y2 == e.y2)
            << "bounds " << BoundsText(b) << ", expected " << BoundsText(e);
    }

    void ExpectWindowAnswers() {
        ASSERT_TRUE(IsWindow(window));
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0)
            << "the window does not answer";
        const std::string text = WindowText(window);
        if (zoomed) {
            EXPECT_EQ(text.rfind(kZoomTitlePrefix, 0), 0u) << text;
            EXPECT_TRUE(text.size() > 4 && text.compare(text.size() - 4, 4, " fps") == 0) << text;
        } else {
            EXPECT_EQ(text, kViewerTitle);
        }
    }

    // A whole set while the client area has a size, none while it is 0 by 0; nothing of an
    // earlier set left.
    void ExpectDirect3DObjects() {
        int set = CurrentSet();
        EXPECT_EQ(Joined(PairFaults()), "");
        EXPECT_EQ(Joined(Survivors()), "");
        if (expected.width == 0 || expected.height == 0) {
            EXPECT_EQ(rendererState.direct3d, nullptr);
            EXPECT_EQ(rendererState.device, nullptr);
            EXPECT_EQ(rendererState.quad, nullptr);
            for (int kind = 0; kind < kComKinds; ++kind) {
                EXPECT_EQ(Tally(static_cast<ComKind>(kind), set).live, 0)
                    << ComKindName(static_cast<ComKind>(kind)) << " of set " << set << " while minimised";
            }
            return;
        }
        ASSERT_NE(CompleteDevice(), nullptr) << "no complete set at " << expected.width << " by " << expected.height;
        // The set keeps the interface, the device and the quad; the shader, the palette texture and
        // the assembler's buffers are given back as soon as they are bound or used.
        struct Expected {
            ComKind kind;
            int leastCreated;
            int mostCreated;
            int live;
        };
        const Expected kinds[] = {
            {ComKind::Interface, 1, 1, 1},       {ComKind::Device, 1, 1, 1},
            {ComKind::VertexBuffer, 1, 1, 1},    {ComKind::VertexDeclaration, 0, 0, 0},
            {ComKind::PixelShader, 1, 1, 0},     {ComKind::Texture, 1, 4, 0},
            {ComKind::AssemblerBuffer, 1, 2, 0},
        };
        for (const Expected& kind : kinds) {
            ComTally tally = Tally(kind.kind, set);
            EXPECT_GE(tally.created, kind.leastCreated) << ComKindName(kind.kind) << " of set " << set;
            EXPECT_LE(tally.created, kind.mostCreated) << ComKindName(kind.kind) << " of set " << set;
            EXPECT_EQ(tally.live, kind.live) << ComKindName(kind.kind) << " of set " << set << " still referenced";
        }
    }

    void ExpectFrame() {
        Frame frame = ReadBackFrame();
        if (expected.width == 0 || expected.height == 0) {
            EXPECT_TRUE(frame.words.empty()) << "a frame was drawn without a set";
            return;
        }
        ASSERT_EQ(frame.width, expected.width);
        ASSERT_EQ(frame.height, expected.height);
        Comparison comparison =
            CompareWithEngine(frame, expected.bounds, static_cast<std::uint32_t>(expected.iterations), kSteadyCounts);
        EXPECT_EQ(comparison.wrong, 0) << comparison.firstWrong << " in view " << BoundsText(expected.bounds) << " at "
                                       << expected.iterations << " iterations, " << frame.width << " by "
                                       << frame.height;
        comparedPoints += comparison.inside + comparison.coloured;
        ++framesCompared;
    }

    // Steps that change the client size make a new set for a size that is not 0 by 0; no other
    // step makes one.
    void Step(const SessionAction& action) {
        std::uint32_t widthBefore = expected.width;
        std::uint32_t heightBefore = expected.height;
        int setBefore = CurrentSet();
        Perform(action);
        if (HasFatalFailure()) return;
        ExpectWindowAnswers();
        ExpectView();
        bool sized = expected.width != widthBefore || expected.height != heightBefore;
        if (!sized) {
            EXPECT_EQ(CurrentSet(), setBefore) << "a new set without a resize";
        } else if (expected.width == 0 || expected.height == 0) {
            EXPECT_EQ(CurrentSet(), setBefore) << "a new set for a client area of " << expected.width << " by "
                                               << expected.height;
        } else {
            EXPECT_GE(CurrentSet(), setBefore + 1) << "no new set after the resize";
        }
        ExpectDirect3DObjects();
        if (action.readBack) ExpectFrame();
    }

    // Back to the start-up size, not minimised, so that memory is measured in one state.
    void Checkpoint(const char* name) {
        SCOPED_TRACE(name);
        if (minimised) {
            SessionAction restore;
            restore.kind = ActionKind::Restore;
            Step(restore);
        }
        SessionAction resize;
        resize.kind = ActionKind::Resize;
        resize.width = static_cast<int>(kDefaultClientWidth);
        resize.height = static_cast<int>(kDefaultClientHeight);
        resize.readBack = true;
        Step(resize);
    }

    const SessionOptions options = ReadSessionOptions();
    const std::uint64_t seed = options.seed;
    const int steps = options.steps;
    const std::string repeat =
        "QUORRALS_SESSION_SEED=" + std::to_string(seed) + " QUORRALS_SESSION_STEPS=" + std::to_string(steps);
    SessionWatchdog watchdog{"viewer", options.stepTimeout};
    ViewerState expected;
    bool minimised = false;
    bool zoomed = false;
    bool counting = false;
    POINT clientOrigin = {0, 0};
    RECT frameRect = {0, 0, 0, 0};
    std::uint32_t restoredWidth = 0;
    std::uint32_t restoredHeight = 0;
    FrameRateMeter meter{[] { return static_cast<std::uint32_t>(GetTickCount()); }};
    long long comparedPoints = 0;
    int framesCompared = 0;
};

void PrintSummary(int steps, double seconds, int framesCompared, long long comparedPoints,
                  const MemoryReading& baseline, const MemoryReading& end) {
    std::printf("viewer session: %d steps in %.1f s, %d Direct3D sets, %d frames compared (%lld points), "
                "heap bytes in use %zu after warm-up, %zu at the end, committed memory %.1f -> %.1f MB\n",
                steps, seconds, CurrentSet(), framesCompared, comparedPoints, baseline.heapBytes,
                end.heapBytes, Megabytes(baseline.committed), Megabytes(end.committed));
    for (int kind = 0; kind < kComKinds; ++kind) {
        ComTally tally = TallyAll(static_cast<ComKind>(kind));
        std::printf("  %-28s created %4d, still referenced %d\n", ComKindName(static_cast<ComKind>(kind)),
                    tally.created, tally.live);
    }
}

TEST_F(ViewerSession, RandomSession) {
    const std::vector<SessionAction> plan = PlanSession(seed, steps);
    ULONGLONG started = GetTickCount64();
    MemoryReading baseline;
    std::string where;
    for (int step = 0; step < steps && !HasFailure(); ++step) {
        if (step == std::min(kWarmUpSteps, steps / 2)) {
            where = "the warm-up checkpoint";
            watchdog.Begin(where + " (" + repeat + ")");
            Checkpoint(("seed " + std::to_string(seed) + ", " + where).c_str());
            baseline = ReadMemory();
            if (HasFailure()) break;
        }
        const SessionAction& action = plan[static_cast<std::size_t>(step)];
        where = "step " + std::to_string(step + 1) + " of " + std::to_string(steps) + ": " + Describe(action);
        watchdog.Begin(where + " (" + repeat + ")");
        SCOPED_TRACE("seed " + std::to_string(seed) + ", " + where);
        Step(action);
    }
    if (!HasFailure()) {
        where = "the final checkpoint";
        watchdog.Begin(where + " (" + repeat + ")");
        Checkpoint(("seed " + std::to_string(seed) + ", " + where).c_str());
        const MemoryReading end = ReadMemory();
        if (baseline.committed == 0) baseline = end;
        const std::size_t platformBytes = static_cast<std::size_t>(end.sets - baseline.sets) * kPlatformBytesPerSet;
        EXPECT_LE(end.heapBytes, baseline.heapBytes + platformBytes + kHeapGrowthLimit)
            << "seed " << seed << ": bytes in use in the heaps grew from " << baseline.heapBytes << " to "
            << end.heapBytes << " over " << end.sets - baseline.sets << " Direct3D sets";
        EXPECT_LE(end.committed, baseline.committed + kMemoryGrowthLimit)
            << "seed " << seed << ": committed memory grew from " << Megabytes(baseline.committed) << " MB to "
            << Megabytes(end.committed) << " MB";
        StopDirect3D(window);
        for (int kind = 0; kind < kComKinds; ++kind) {
            EXPECT_EQ(TallyAll(static_cast<ComKind>(kind)).live, 0)
                << "seed " << seed << ": " << ComKindName(static_cast<ComKind>(kind)) << " still referenced at the end";
        }
        EXPECT_EQ(Joined(PairFaults()), "") << "seed " << seed << ", at the end";
        PrintSummary(steps, (GetTickCount64() - started) / 1000.0, framesCompared, comparedPoints, baseline, end);
    }
    if (HasFailure()) std::printf("viewer session failed at %s; repeat with %s\n", where.c_str(), repeat.c_str());
    std::fflush(stdout);
}

}  // namespace

}  // namespace quorrals

// Drives the explorer's real main window in the test's own thread: starts and stops it through the
// program's start-up, pumps its messages, and reads back what reaches the screen: every OpenGL
// frame from the back buffer just before its swap, and GDI or screen pixels through BitBlt.
#pragma once

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "tests/win/support/explorer_messages.h"

namespace quorrals {

// One picture as words 0x00RRGGBB, bottom row first like the explorer's image buffers.
struct Picture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> words;

    std::uint32_t At(std::uint32_t column, std::uint32_t rowFromTop) const {
        return words[(height - 1 - rowFromTop) * width + column];
    }
};

// The engine's picture of these settings in display order, whatever their engine.
Picture EnginePicture(const ExplorerSettings& settings);

// How many pixels differ (all of them, and one more, when the sizes differ), with the first
// difference described for the failure message.
std::size_t Differences(const Picture& actual, const Picture& expected, std::string* first);

// A test failure, naming what was compared, unless both pictures are the same.
void ExpectPicture(const Picture& actual, const Picture& expected, const char* what);

// Records the OpenGL frames as they are swapped: all are counted, the last is kept, and so are the
// frames whose numbers (counted from 1 since the last Reset) were asked for.
class FrameRecorder {
public:
    FrameRecorder();
    ~FrameRecorder();
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    void Reset(std::set<int> wanted = {});
    int swaps = 0;
    Picture last;
    std::vector<std::pair<int, Picture>> kept;

    const Picture& Kept(int frame) const;

private:
    static void Observe(HDC windowDc);
    std::set<int> wanted_;
};

// The client area as the screen shows it now.
Picture CaptureClientArea(HWND window);

// Every text set as a window title while alive, in order ("Quorral [Computing Level]", ...),
// and, at the moment each title is set, the text of a configuration window control if asked for.
class TitleRecorder {
public:
    explicit TitleRecorder(HWND window, int controlToRead = 0);
    ~TitleRecorder();
    TitleRecorder(const TitleRecorder&) = delete;
    TitleRecorder& operator=(const TitleRecorder&) = delete;

    std::vector<std::string> titles;
    std::vector<std::string> controlTexts;

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
    HWND window_;
    int control_;
    HHOOK hook_;
};

// The outer size that gives a client area of width x height, as the explorer computes it.
SIZE OuterSize(int width, int height);

// The explorer's process-wide records back at their start-up values, keeping only the OpenGL
// context, which the next set-up replaces.
void ResetExplorerState();

}  // namespace quorrals

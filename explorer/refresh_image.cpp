// A new buffer for every picture, computed on every processor and handed to the engine's upload.
// The user-interface thread takes rows too and handles no message until the picture is complete;
// the title is the only sign of progress meanwhile.
#include "explorer/refresh_image.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <new>

#include "engine/parallel_image.h"
#include "explorer/runtime_state.h"
#include "explorer/window_texts.h"
#include "present/render_target.h"

namespace {

// Wine sends a new caption to the display only when the program next looks at its queue, so
// without this the title would never read "Quorral [Computing Level]" on screen. GetQueueStatus
// only asks: it handles no message and removes none. Asking about timers alone, it also leaves
// the input that comes meanwhile where it is, for the message loop to take in order.
void ShowTitle(HWND window, const char* title) {
    SetWindowTextA(window, title);
    GetQueueStatus(QS_TIMER);
}

}  // namespace

bool TryRefreshImage() {
    const HWND window = explorerRuntime.mainWindow;
    const std::uint32_t width = explorerSettings.width;
    const std::uint32_t height = explorerSettings.height;
    ShowTitle(window, kComputingTitle);
    // Up to 65535 x 65535 words: a request that can fail, and the picture held stays then.
    std::unique_ptr<std::uint32_t[]> words(new (std::nothrow)
                                               std::uint32_t[std::size_t{width} * height]);
    const ImageBuffer buffer{words.get(), width, height};
    if (words != nullptr) ComputeImageInParallel(explorerSettings, buffer);
    ShowTitle(window, kMainWindowTitle);
    if (words == nullptr) return false;
    UploadImage(buffer);
    return true;
}

void RefreshImage() { TryRefreshImage(); }

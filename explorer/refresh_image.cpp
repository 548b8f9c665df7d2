// A new buffer for every picture, computed on the user-interface thread and handed to the engine's
// upload; the title is the only sign of progress meanwhile.
#include "explorer/refresh_image.h"

#include <windows.h>

#include <cstddef>
#include <memory>
#include <new>

#include "engine/image.h"
#include "explorer/runtime_state.h"
#include "explorer/window_texts.h"
#include "present/render_target.h"

bool TryRefreshImage() {
    const HWND window = explorerRuntime.mainWindow;
    const std::uint32_t width = explorerSettings.width;
    const std::uint32_t height = explorerSettings.height;
    SetWindowTextA(window, kComputingTitle);
    // Up to 65535 x 65535 words: a request that can fail, and the picture held stays then.
    std::unique_ptr<std::uint32_t[]> words(new (std::nothrow)
                                               std::uint32_t[std::size_t{width} * height]);
    const ImageBuffer buffer{words.get(), width, height};
    if (words != nullptr) ComputeImage(explorerSettings, buffer);
    SetWindowTextA(window, kMainWindowTitle);
    if (words == nullptr) return false;
    UploadImage(buffer);
    return true;
}

void RefreshImage() { TryRefreshImage(); }

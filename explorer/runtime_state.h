// The explorer's process-wide records: its settings and the run-time handles its parts share.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/settings.h"
#include "present/render_target_types.h"

namespace quorrals {

struct ExplorerRuntime {
    RenderTarget currentTarget = 0;  // holds the picture now on screen
    HWND mainWindow = nullptr;
    HWND configWindow = nullptr;       // recorded when the configuration window initialises
    bool configOpen = false;           // the configuration window exists and is not closing
    HWND dialogForMessages = nullptr;  // offered every message for dialog keyboard navigation
    HGLRC glContext = nullptr;
    bool glContextExists = false;
    // The words of the last picture, kept for the next one of the same size: a new buffer would
    // come fresh from the system for every picture and be faulted in while the rows are computed.
    std::unique_ptr<std::uint32_t[]> pictureWords;
    std::size_t pictureWordCount = 0;
};

extern ExplorerSettings explorerSettings;
extern ExplorerRuntime explorerRuntime;

}  // namespace quorrals

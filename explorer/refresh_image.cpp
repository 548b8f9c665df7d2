// The picture computed on every processor into the buffer kept for its size, and uploaded strip by
// strip, bottom up, as its rows are done. The user-interface thread takes rows too, uploads between
// them and handles no message until the picture is complete; the title is the only sign of
// progress meanwhile. Nothing shows the target before the picture is complete.
#include "explorer/refresh_image.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/image/parallel_image.h"
#include "engine/explorer_picture.h"
#include "explorer/runtime_state.h"
#include "explorer/window_texts.h"
#include "explorer/window_title.h"
#include "present/render_target.h"

namespace quorrals {

namespace {

// Strips of about this fraction of the picture: small enough that little is left to upload once
// the last row is done, large enough that the calls cost nothing beside the copy.
constexpr std::uint32_t kStripsPerPicture = 64;

// The buffer for a picture of `count` words: the one kept when it has that size, else a new one in
// its place, the old one released first so that a session never holds two. nullptr when none can
// be had (up to 65535 x 65535 words), and then none is kept.
std::uint32_t* PictureWords(std::size_t count) {
    ExplorerRuntime& runtime = explorerRuntime;
    if (runtime.pictureWords == nullptr || runtime.pictureWordCount != count) {
        ReleasePictureBuffer();
        runtime.pictureWords.reset(new (std::nothrow) std::uint32_t[count]);
        if (runtime.pictureWords != nullptr) runtime.pictureWordCount = count;
    }
    return runtime.pictureWords.get();
}

}  // namespace

bool TryRefreshImage() {
    const HWND window = explorerRuntime.mainWindow;
    const std::uint32_t width = explorerSettings.width;
    const std::uint32_t height = explorerSettings.height;
    std::uint32_t* words = PictureWords(std::size_t{width} * height);
    const ImageBuffer buffer{words, width, height};
    // A title costs the user-interface thread a round trip to the server under Wine: the first one
    // is set while the workers already compute.
    const auto showComputing = [window] { ShowTitle(window, kComputingTitle); };
    if (words == nullptr || height == 0) {
        showComputing();
        if (words != nullptr) UploadImage(buffer);
    } else {
        ComputeImageInParallel(PictureOfSettings(explorerSettings), words, (height + kStripsPerPicture - 1) / kStripsPerPicture,
                               showComputing, [&buffer](std::uint32_t first, std::uint32_t count) {
                                   UploadImageRows(buffer, first, count);
                               });
    }
    ShowTitle(window, kMainWindowTitle);
    return words != nullptr;
}

void RefreshImage() { TryRefreshImage(); }

void ReleasePictureBuffer() {
    explorerRuntime.pictureWords.reset();
    explorerRuntime.pictureWordCount = 0;
}

}  // namespace quorrals

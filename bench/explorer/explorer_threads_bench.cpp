// The explorer's own picture path timed in its real main window: RefreshImage (buffer, title,
// rows over the process's threads, upload) of one view, repeated, and beside it the computation
// alone into a buffer kept. QUORRALS_THREADS chooses the threads, as in the explorer;
// bench/explorer_threads.sh runs this once per thread count.
//   explorer_threads_bench.exe [SIZE [DETAIL [PICTURES]]]     (defaults 2000 200 7)
// Prints one line: threads, size, detail, the two medians in milliseconds, the escape kernel, and
// the medians of two fixed costs of a picture: its two titles, and the upload of a whole buffer.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/image/parallel_image.h"
#include "engine/explorer_picture.h"
#include "explorer/explorer_shell.h"
#include "explorer/refresh_image.h"
#include "explorer/runtime_state.h"
#include "explorer/window_texts.h"
#include "explorer/window_title.h"
#include "present/render_target.h"

namespace quorrals {

namespace {

unsigned Argument(int argc, char** argv, int index, unsigned fallback) {
    if (argc <= index) return fallback;
    const long value = std::strtol(argv[index], nullptr, 10);
    return value > 0 ? static_cast<unsigned>(value) : fallback;
}

template <typename Work>
double MillisecondsOf(Work work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
    const unsigned size = Argument(argc, argv, 1, 2000);
    explorerSettings.width = size;
    explorerSettings.height = size;
    explorerSettings.detail = Argument(argc, argv, 2, 200);
    const unsigned pictures = Argument(argc, argv, 3, 7);
    // GDI: the same upload on every machine, whatever OpenGL it has; QUORRALS_BENCH_OPENGL=1 times
    // the OpenGL upload instead.
    const char* openGl = std::getenv("QUORRALS_BENCH_OPENGL");
    explorerSettings.engine = openGl != nullptr && openGl[0] == '1' ? RenderEngine::OpenGL : RenderEngine::Gdi;
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    // Showing the window computes the first picture, which also makes the threads.
    if (!StartExplorer(instance)) {
        std::fprintf(stderr, "explorer_threads_bench: the explorer did not start\n");
        return 1;
    }
    PumpMessages();
    // The system keeps the window within the screen, so the picture is given its size again, and
    // the target a bitmap of that size.
    explorerSettings.width = size;
    explorerSettings.height = size;
    SizeRenderTarget(explorerRuntime.mainWindow, explorerRuntime.currentTarget);
    std::vector<double> refreshTimes;
    std::vector<double> computeTimes;
    std::vector<double> titleTimes;
    std::vector<double> uploadTimes;
    std::vector<std::uint32_t> words(std::size_t{size} * size);
    for (unsigned i = 0; i < pictures; ++i) {
        refreshTimes.push_back(MillisecondsOf([] { RefreshImage(); }));
        computeTimes.push_back(MillisecondsOf(
            [&] { ComputeImageInParallel(PictureOfSettings(explorerSettings, size, size), words.data()); }));
        titleTimes.push_back(MillisecondsOf([] {
            ShowTitle(explorerRuntime.mainWindow, kComputingTitle);
            ShowTitle(explorerRuntime.mainWindow, kMainWindowTitle);
        }));
        uploadTimes.push_back(MillisecondsOf([&] { UploadImage({words.data(), size, size}); }));
    }
    std::printf("threads %u size %ux%u detail %u pictures %u refresh_median_ms %.1f compute_median_ms %.1f kernel %s"
                " titles_median_ms %.2f upload_median_ms %.2f\n",
                PictureThreadCount(), size, size, explorerSettings.detail, pictures,
                Median(refreshTimes), Median(computeTimes), ActiveKernelName(), Median(titleTimes),
                Median(uploadTimes));
    std::fflush(stdout);
    DestroyWindow(explorerRuntime.mainWindow);
    PumpMessages();
    StopExplorer(instance);
    return 0;
}

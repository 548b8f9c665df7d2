// Checks a screen capture of the viewer's client area against the CPU engine, with the same
// comparison as the in-process viewer tests: away from the boundary of the set, inside points are
// black and escaped points carry the palette colour for their smooth escape value.
//   viewer_frame_check first SHOT.rgb
//       SHOT shows the default view.
//   viewer_frame_check zoom SHOT.rgb PX PY MAX_STEPS
//       SHOT shows the default view after some number (up to MAX_STEPS) of zoom-in steps about the
//       client pixel (PX, PY); the number is found as the one whose view the capture matches best.
// SHOT holds raw RGB bytes, top row first, of the default client size. Exit code 0 when it matches.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/win/viewer/viewer_test_support.h"
#include "viewer/shell/viewer_navigation.h"
#include "viewer/shell/viewer_state.h"

namespace quorrals {

namespace {

constexpr std::uint32_t kWidth = kDefaultClientWidth;
constexpr std::uint32_t kHeight = kDefaultClientHeight;
constexpr std::uint32_t kDetail = kDefaultIterations;
// A match must rest on enough points of both kinds to mean anything.
constexpr int kLeastPointsOfEachKind = 500;
// The search for the number of steps compares every fourth pixel of every fourth row: the points
// of that smaller frame are exactly those of the pixels it keeps.
constexpr std::uint32_t kSearchStride = 4;

bool ReadCapture(const char* path, Frame& frame) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() != std::size_t{kWidth} * kHeight * 3) {
        std::fprintf(stderr, "%s: %zu bytes, expected a %ux%u RGB capture\n", path, bytes.size(), kWidth, kHeight);
        return false;
    }
    frame.width = kWidth;
    frame.height = kHeight;
    frame.words.resize(std::size_t{kWidth} * kHeight);
    for (std::size_t i = 0; i < frame.words.size(); ++i) {
        frame.words[i] = std::uint32_t{bytes[3 * i]} << 16 | std::uint32_t{bytes[3 * i + 1]} << 8 | bytes[3 * i + 2];
    }
    return true;
}

Frame EveryNth(const Frame& frame, std::uint32_t stride) {
    Frame smaller;
    smaller.width = frame.width / stride;
    smaller.height = frame.height / stride;
    for (std::uint32_t y = 0; y < smaller.height; ++y) {
        for (std::uint32_t x = 0; x < smaller.width; ++x) smaller.words.push_back(frame.At(x * stride, y * stride));
    }
    return smaller;
}

void Print(const char* what, const ViewBounds& b, const Comparison& c) {
    std::printf("%s view %.17g,%.17g,%.17g,%.17g: %d inside and %d coloured points compared, %d wrong%s%s\n",
                what, b.x1, b.x2, b.y1, b.y2, c.inside, c.coloured, c.wrong, c.wrong ? "; first: " : "",
                c.firstWrong.c_str());
}

bool Matches(const Comparison& c) {
    return c.wrong == 0 && c.inside >= kLeastPointsOfEachKind && c.coloured >= kLeastPointsOfEachKind;
}

int CheckFirst(const Frame& shot) {
    const ViewBounds bounds = ViewerState{}.bounds;
    Comparison result = CompareWithEngine(shot, bounds, kDetail);
    Print("the default", bounds, result);
    return Matches(result) ? 0 : 1;
}

// The view after the given number of zoom-in steps about (px, py) from the default view.
std::vector<ViewBounds> ZoomedViews(std::int32_t px, std::int32_t py, int maxSteps) {
    std::vector<ViewBounds> views{ViewerState{}.bounds};
    for (int steps = 1; steps <= maxSteps; ++steps) {
        views.push_back(ZoomStep(views.back(), px, py, kWidth, kHeight, kZoomInFactor));
    }
    return views;
}

int CheckZoom(const Frame& shot, std::int32_t px, std::int32_t py, int maxSteps) {
    const std::vector<ViewBounds> views = ZoomedViews(px, py, maxSteps);
    const Frame smaller = EveryNth(shot, kSearchStride);
    int bestSteps = 0;
    int bestWrong = -1;
    int wrongUnzoomed = 0;
    for (int steps = 0; steps <= maxSteps; ++steps) {
        int wrong = CompareWithEngine(smaller, views[steps], kDetail).wrong;
        if (steps == 0) wrongUnzoomed = wrong;
        if (bestWrong < 0 || wrong < bestWrong) {
            bestWrong = wrong;
            bestSteps = steps;
        }
    }
    std::printf("of every %u-th pixel, %d differ from %d zoom steps about (%d, %d), the fewest, and %d from "
                "the unzoomed view\n",
                kSearchStride, bestWrong, bestSteps, px, py, wrongUnzoomed);
    // The smaller frame may not tell neighbouring step counts apart: the whole one decides.
    Comparison result;
    int steps = bestSteps;
    for (int candidate = std::max(bestSteps - 1, 0); candidate <= std::min(bestSteps + 1, maxSteps); ++candidate) {
        Comparison c = CompareWithEngine(shot, views[candidate], kDetail);
        if (candidate == std::max(bestSteps - 1, 0) || c.wrong < result.wrong) {
            result = c;
            steps = candidate;
        }
    }
    std::printf("%d zoom steps,", steps);
    Print("", views[steps], result);
    if (steps == 0) {
        std::printf("the capture still shows the default view\n");
        return 1;
    }
    return Matches(result) ? 0 : 1;
}

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool first = mode == "first" && argc == 3;
    const bool zoom = mode == "zoom" && argc == 6;
    if (!first && !zoom) {
        std::fprintf(stderr, "usage: viewer_frame_check first SHOT.rgb | zoom SHOT.rgb PX PY MAX_STEPS\n");
        return 2;
    }
    Frame shot;
    if (!ReadCapture(argv[2], shot)) return 2;
    int code = first ? CheckFirst(shot) : CheckZoom(shot, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
    std::fflush(stdout);
    return code;
}

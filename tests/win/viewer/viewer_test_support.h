// Helpers of the viewer's Windows-side tests: a started viewer window, frames read back from the
// device, and the picture the CPU engine expects for the same view.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "tests/win/support/win32_driver.h"

namespace quorrals {

// The folder of the test program, where the build puts the viewer and its shader.
std::string ProgramDirectory();

// A shown viewer window with a complete Direct3D set, made the way RunViewer makes it, in the
// program's folder so that the shader file is found.
class ViewerWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Resizes the window so that its client area is width by height.
    void ResizeClient(int width, int height);

    HWND window = nullptr;
};

struct Frame {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint32_t> words;  // 0x00RRGGBB, top row first
    std::uint32_t At(std::uint32_t x, std::uint32_t y) const { return words[y * width + x]; }
};

// Draws the scene and reads the back buffer back through a system-memory surface.
Frame ReadBackFrame();

// The point the shader computes for pixel (x, y). Direct3D 9 samples the texture coordinates at the
// pixel's top left corner (its half-pixel offset), so pixel x gets u = x / width, the same mapping
// as the zoom's point under the cursor.
struct PlanePoint {
    double x;
    double y;
};
PlanePoint PointOfPixel(const ViewBounds& bounds, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                       std::uint32_t height);

// Compares the frame with the CPU engine for the same view: away from the boundary of the set,
// inside points are black and escaped points carry the palette colour the shader samples for
// their smooth escape value. Reports how many points were compared.
struct Comparison {
    int inside = 0;
    int coloured = 0;
    int wrong = 0;
    std::string firstWrong;
};
//
// With steadyCounts set, escaped points are compared only where every neighbour escaped within
// that many iterations of the point itself: in the chaotic filaments near the boundary an orbit
// of a few dozen steps may part ways between the shader's single precision and the engine's double.
// Inside points are then compared only where the point and its neighbours stay inside for twice
// the detail: near the set's pinch points orbits that escape just after the detail do in single
// precision escape just before it.
Comparison CompareWithEngine(const Frame& frame, const ViewBounds& bounds, std::uint32_t detail,
                             std::uint32_t steadyCounts = 0);

}  // namespace quorrals

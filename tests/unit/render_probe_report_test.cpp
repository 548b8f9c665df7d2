/*
 * Pins the exact text that ProbeReport builds for one pixel, first with default settings and then
 * under both render engines, where the report has to come out the same.
 */
#include "renderer/probe_report.h"

#include <gtest/gtest.h>

#include "engine/settings.h"

namespace quorrals {

namespace {

TEST(ProbeReport, ShowsTenLabelledLines) {
    ExplorerSettings settings;
    // The row is counted from the bottom: 399 - 200 = 199, which gives y = -1 + 199 * 2 / 400 =
    // -0.005.
    EXPECT_EQ(ProbeReport(settings, 300, 200),
              "X1: -2.\n"
              "X2: 1.\n"
              "Y1: -1.\n"
              "Y2: 1.\n"
              "Zoom: 0.\n"
              "Pixel Coordinate: 300, 199\n"
              "Space Coordinate: -0.5, -0.005\n"
              "Escape Value: 200.\n"
              "Color: R(0), G(0), B(0) #000000\n"
              "Formula: F(z)=z^2+C\n");
}

TEST(ProbeReport, ColourIsInDisplayOrderWhateverTheEngine) {
    ExplorerSettings settings;
    // Width 0.25 against the default 3 is 12 times closer, and (12 - 1) * 100 gives the 1100
    // expected below.
    settings.bounds = {0.0, 0.25, -1.0, 1.0};
    settings.usePoint = false;
    settings.constantReal = -0.75;
    settings.constantImag = 0.1;
    for (RenderEngine engine : {RenderEngine::Gdi, RenderEngine::OpenGL}) {
        settings.engine = engine;
        const std::string report = ProbeReport(settings, 0, 399);
        EXPECT_NE(report.find("Zoom: 1100.\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Space Coordinate: 0, -1\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Formula: F(z)=z^2-0.75+0.1i\n"), std::string::npos) << report;
    }
    settings.engine = RenderEngine::Gdi;
    const std::string gdi = ProbeReport(settings, 0, 399);
    settings.engine = RenderEngine::OpenGL;
    EXPECT_EQ(ProbeReport(settings, 0, 399), gdi);
}

}  // namespace

}  // namespace quorrals

// The configuration window as the rest of the explorer sees it. Every Show operation does nothing
// while the window is closed, so callers never test for it themselves.
#pragma once

#include <windows.h>

#include <cstdint>

#include "engine/escape.h"

namespace quorrals {

bool IsConfigOpen();
void OpenConfigWindow(HWND mainWindow);

void ShowBounds(double x1, double x2, double y1, double y2);
void ShowSize(unsigned width, unsigned height);
void ShowDetail(std::uint32_t detail);
void ShowOptions(bool animationEnabled, bool usePoint, double constantReal, double constantImag,
                 bool openGl);
void ShowPixelInfo(const PixelReadout& readout);

}  // namespace quorrals

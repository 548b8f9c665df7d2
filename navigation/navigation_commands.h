// The mouse and keyboard commands of the main window that move the view or change the detail.
#pragma once

#include <windows.h>

#include <cstdint>

namespace quorrals {

// A left click at client pixel (column, row): a view a quarter as wide and high about that point.
void ZoomIn(HWND window, std::uint16_t column, std::uint16_t row);
// A right click: a view four times as wide and high about the same centre.
void ZoomOut(HWND window);
// "w", "a", "s", "d": the view moves by a quarter of its span; other characters do nothing.
void PanView(HWND window, char character);
// "=" and "-": the iteration limit doubles or halves, and the picture is computed again.
void DoubleDetail(HWND window);
void HalveDetail(HWND window);

}  // namespace quorrals

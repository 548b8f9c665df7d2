// Writes the explorer's state into the configuration window. Every operation but the formula
// label does nothing while the window is closed.
#include "config/config_display.h"

#include <string>

#include "config/config_window.h"
#include "config/number_format.h"
#include "config/readout_digits.h"
#include "config/readout_text.h"
#include "explorer/runtime_state.h"
#include "resources/resource_ids.h"

namespace quorrals {

namespace {

// The formula label reads at most 99 characters of each constant field.
constexpr int kFormulaFieldCapacity = 100;

HWND Window() { return explorerRuntime.configWindow; }

void SetText(int control, const std::string& text) {
    SetDlgItemTextA(Window(), control, text.c_str());
}

UINT CheckState(bool ticked) { return ticked ? BST_CHECKED : BST_UNCHECKED; }

double FieldValue(int control) {
    char text[kFormulaFieldCapacity] = {};
    GetDlgItemTextA(Window(), control, text, kFormulaFieldCapacity);
    return ParseReal(text);
}

}  // namespace

void ShowBounds(double x1, double x2, double y1, double y2) {
    if (!IsConfigOpen()) return;
    SetText(IDC_X1, FormatGeneral(x1, kBoundsDigits));
    SetText(IDC_X2, FormatGeneral(x2, kBoundsDigits));
    SetText(IDC_Y1, FormatGeneral(y1, kBoundsDigits));
    SetText(IDC_Y2, FormatGeneral(y2, kBoundsDigits));
    SetText(IDC_ZOOM, ZoomText(x1, x2));
}

void ShowSize(unsigned width, unsigned height) {
    if (!IsConfigOpen()) return;
    SetDlgItemInt(Window(), IDC_WIDTH, width, FALSE);
    SetDlgItemInt(Window(), IDC_HEIGHT, height, FALSE);
}

void ShowDetail(std::uint32_t detail) {
    if (!IsConfigOpen()) return;
    SetDlgItemInt(Window(), IDC_DETAIL, detail, FALSE);
}

void ShowOptions(bool animationEnabled, bool usePoint, double constantReal, double constantImag,
                 bool openGl) {
    if (!IsConfigOpen()) return;
    // The check box first: each constant written below makes the field notify the window, which
    // rebuilds the formula label from all three.
    CheckDlgButton(Window(), IDC_ANIMATION, CheckState(animationEnabled));
    CheckDlgButton(Window(), IDC_USE_POINT, CheckState(usePoint));
    CheckRadioButton(Window(), IDC_OPENGL, IDC_GDI, openGl ? IDC_OPENGL : IDC_GDI);
    SetText(IDC_REAL, FormatGeneral(constantReal, kConstantDigits));
    SetText(IDC_IMAG, FormatGeneral(constantImag, kConstantDigits));
}

void ShowPixelInfo(const PixelReadout& readout) {
    if (!IsConfigOpen()) return;
    SetText(IDC_PIXEL_COORD, PixelCoordinateText(readout));
    SetText(IDC_SPACE_COORD, SpaceCoordinateText(readout));
    SetText(IDC_ESCAPE_VALUE, EscapeValueText(readout));
    SetText(IDC_COLOR, ColourText(readout.colour));
}

void UpdateFormulaLabel() {
    double constantReal = FieldValue(IDC_REAL);
    double constantImag = FieldValue(IDC_IMAG);
    bool usePoint = IsDlgButtonChecked(Window(), IDC_USE_POINT) == BST_CHECKED;
    SetText(IDC_FORMULA, FormulaLabelText(usePoint, constantReal, constantImag));
}

}  // namespace quorrals

// The modeless configuration window: its creation, its dialog procedure and the handling of OK
// and Apply, which check what was typed before anything is applied.
#include <windows.h>

#include "config/apply_settings.h"
#include "config/config_display.h"
#include "config/config_window.h"
#include "config/settings_check.h"
#include "explorer/runtime_state.h"
#include "resources/resource_ids.h"

namespace quorrals {

namespace {

constexpr int kRealFields[] = {IDC_X1, IDC_X2, IDC_Y1, IDC_Y2, IDC_REAL, IDC_IMAG};

struct RealFieldTexts {
    char text[6][kRealFieldCapacity];
};

IntegerRead ReadInteger(HWND window, int control) {
    char text[kIntegerFieldCapacity] = {};
    GetDlgItemTextA(window, control, text, kIntegerFieldCapacity);
    return ReadUnsignedText(text);
}

bool IsTicked(HWND window, int control) {
    return IsDlgButtonChecked(window, control) == BST_CHECKED;
}

// OK and Apply: everything is read before the first check, and the first failing check's
// message is the only one shown. OK closes the window before the settings take effect, so that
// the recomputation runs with the read-outs idle.
void CheckAndApply(HWND window, int command) {
    RealFieldTexts fields = {};
    for (int i = 0; i < 6; ++i) {
        GetDlgItemTextA(window, kRealFields[i], fields.text[i], kRealFieldCapacity);
    }
    TypedReals reals{fields.text[0], fields.text[1], fields.text[2],
                     fields.text[3], fields.text[4], fields.text[5]};
    TypedIntegers integers{ReadInteger(window, IDC_WIDTH), ReadInteger(window, IDC_HEIGHT),
                           ReadInteger(window, IDC_DETAIL)};
    SettingsCheck check = CheckTypedSettings(reals, integers);
    if (check.message != nullptr) {
        MessageBoxA(window, check.message, kConfigErrorCaption, MB_OK);
        return;
    }
    bool animationEnabled = IsTicked(window, IDC_ANIMATION);
    bool usePoint = IsTicked(window, IDC_USE_POINT);
    bool openGl = IsTicked(window, IDC_OPENGL);
    if (command == IDOK) DestroyWindow(window);
    const CheckedSettings& v = check.values;
    ApplySettings(v.x1, v.x2, v.y1, v.y2, v.width, v.height, v.detail, animationEnabled, usePoint,
                  v.constantReal, v.constantImag, openGl);
}

// A window that is still being torn down after a newer one opened must not close the newer one.
void MarkClosed(HWND window) {
    if (window == explorerRuntime.configWindow) explorerRuntime.configOpen = false;
}

INT_PTR CALLBACK ConfigDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            explorerRuntime.configOpen = true;
            explorerRuntime.configWindow = window;
            HICON icon = LoadIconA(GetModuleHandleA(nullptr), "MAIN_ICON");
            SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
            break;
        }
        case WM_CLOSE:
            // Hidden at once; the default dialog handling then posts Cancel, which destroys it.
            MarkClosed(window);
            EndDialog(window, IDCANCEL);
            break;
        case WM_DESTROY:
            MarkClosed(window);
            EndDialog(window, IDCANCEL);
            break;
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                case IDC_APPLY:
                    CheckAndApply(window, LOWORD(wParam));
                    break;
                case IDCANCEL:
                    DestroyWindow(window);
                    break;
                case IDC_USE_POINT:
                case IDC_REAL:
                case IDC_IMAG:
                    // Every notification, focus changes included; none before the window is known.
                    if (window == explorerRuntime.configWindow) UpdateFormulaLabel();
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace

bool IsConfigOpen() { return explorerRuntime.configOpen; }

void OpenConfigWindow(HWND mainWindow) {
    HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CONFIG),
                                     mainWindow, ConfigDialogProc, 0);
    explorerRuntime.dialogForMessages = window;
    const ExplorerSettings& settings = explorerSettings;
    ShowBounds(settings.bounds.x1, settings.bounds.x2, settings.bounds.y1, settings.bounds.y2);
    ShowSize(settings.width, settings.height);
    ShowDetail(settings.detail);
    ShowOptions(settings.animationEnabled, settings.usePoint, settings.constantReal,
                settings.constantImag, settings.engine == RenderEngine::OpenGL);
}

}  // namespace quorrals

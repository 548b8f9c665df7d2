// Entry of QuorralsPixelShader: a start-up failure is reported in a message box and ends the
// program with exit code 1.
#include <windows.h>

#include "viewer/render/failure_texts.h"
#include "viewer/shell/run_viewer.h"


int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    using namespace quorrals;
    if (const char* failure = RunViewer(instance)) {
        MessageBoxA(nullptr, failure, kStartupErrorCaption, MB_OK);
        return 1;
    }
    return 0;
}

#include "explorer/engine_fallback.h"

#include "explorer/runtime_state.h"

namespace quorrals {

void FallBackToGdi(HWND owner) {
    explorerSettings.engine = RenderEngine::Gdi;
    MessageBoxA(owner, "Can't initialize OpenGL, Defaulting to WIN32 GDI",
                "Error initializing OpenGL", MB_OK);
}

}  // namespace quorrals

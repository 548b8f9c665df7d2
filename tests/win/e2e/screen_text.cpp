// Reads what a message box on the screen says, the way a screen reader would: finds the shown
// top-level box with the given caption and prints its message text. Wine draws that text itself,
// so it is on no X property; asking the box's static control for it is the one reliable way.
//   screen_text CAPTION [SECONDS]
// Exit code 0 and the text on stdout when the box is shown within SECONDS (default 20), else 1.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace quorrals {

namespace {

// Message boxes are dialogs of the standard class; their text is the static control 0xFFFF.
constexpr const char* kDialogClass = "#32770";
constexpr int kMessageTextId = 0xFFFF;

struct Search {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    char className[32] = {};
    char caption[256] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (IsWindowVisible(window) && lstrcmpA(className, kDialogClass) == 0 &&
        lstrcmpA(caption, search->caption) == 0 && GetDlgItem(window, kMessageTextId)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND FindShownBox(const char* caption) {
    Search search{caption, nullptr};
    EnumWindows(MatchBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
    if (argc < 2) {
        std::fprintf(stderr, "usage: screen_text CAPTION [SECONDS]\n");
        return 2;
    }
    const char* caption = argv[1];
    const DWORD waitMs = (argc > 2 ? static_cast<DWORD>(std::atoi(argv[2])) : 20u) * 1000u;
    const DWORD start = GetTickCount();
    HWND box = nullptr;
    while (!(box = FindShownBox(caption)) && GetTickCount() - start < waitMs) Sleep(20);
    if (!box) {
        std::fprintf(stderr, "no message box '%s' shown within %lu ms\n", caption,
                     static_cast<unsigned long>(waitMs));
        return 1;
    }
    // The text is asked for across processes; the system copies it back.
    char text[1024] = {};
    GetDlgItemTextA(box, kMessageTextId, text, sizeof text);
    std::printf("%s\n", text);
    std::fflush(stdout);
    return 0;
}

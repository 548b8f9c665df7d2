// What the installer test asks of Windows itself: a shortcut read back through the shell's own
// interface, and the top-level windows of an installed program found and closed.
//   release_probe shortcut FILE.lnk           prints "target: PATH" and "folder: WORKING_FOLDER"
//   release_probe wait-window TITLE SECONDS   0 once a visible window has that title; 3 when the time
//                                             runs out or a message box shows (its texts are printed,
//                                             and it is answered with OK so that its program ends)
//   release_probe close-window TITLE SECONDS  posts WM_CLOSE to that window, 0 once its program ended
//   release_probe wait-exit PROGRAM SECONDS   0 once no process runs PROGRAM (a file name, e.g. Un.exe)
// A negative answer is 3 and a wrong command line 4, so that a caller can tell the probe's answers
// from the codes of a program that never got to answer (a failed start or a crash under Wine).
#include <windows.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace quorrals {

namespace {

constexpr DWORD kPollMilliseconds = 100;
constexpr int kYes = 0;
constexpr int kNo = 3;
constexpr int kUsage = 4;

int PrintShortcut(const char* file) {
  if (FAILED(CoInitialize(nullptr))) return kNo;
  int result = kNo;
  IShellLinkA* link = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                 reinterpret_cast<void**>(&link)))) {
    IPersistFile* persist = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist)))) {
      wchar_t wideFile[MAX_PATH] = {};
      char target[MAX_PATH] = {};
      char folder[MAX_PATH] = {};
      if (MultiByteToWideChar(CP_ACP, 0, file, -1, wideFile, MAX_PATH) != 0 &&
          SUCCEEDED(persist->Load(wideFile, STGM_READ)) &&
          SUCCEEDED(link->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH)) &&
          SUCCEEDED(link->GetWorkingDirectory(folder, MAX_PATH))) {
        std::printf("target: %s\nfolder: %s\n", target, folder);
        result = kYes;
      }
      persist->Release();
    }
    link->Release();
  }
  CoUninitialize();
  if (result != 0) std::fprintf(stderr, "release_probe: cannot read the shortcut %s\n", file);
  return result;
}

bool IsVisibleMessageBox(HWND window) {
  char className[16] = {};
  return IsWindowVisible(window) && GetClassNameA(window, className, sizeof className) > 0 &&
         std::strcmp(className, "#32770") == 0;
}

BOOL CALLBACK ReportMessageBox(HWND window, LPARAM found) {
  if (!IsVisibleMessageBox(window)) return TRUE;
  char caption[256] = {};
  char text[1024] = {};
  GetWindowTextA(window, caption, sizeof caption);
  GetDlgItemTextA(window, 0xFFFF, text, sizeof text);
  std::printf("message box \"%s\": %s\n", caption, text);
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  *reinterpret_cast<bool*>(found) = true;
  return FALSE;
}

// A program that fails at start-up shows a message box instead of its window: report it at once
// rather than waiting out the time.
int WaitForWindow(const char* title, DWORD seconds) {
  for (DWORD waited = 0; waited < seconds * 1000; waited += kPollMilliseconds) {
    HWND window = FindWindowA(nullptr, title);
    if (window != nullptr && IsWindowVisible(window)) return kYes;
    bool messageBox = false;
    EnumWindows(ReportMessageBox, reinterpret_cast<LPARAM>(&messageBox));
    if (messageBox) return kNo;
    Sleep(kPollMilliseconds);
  }
  std::printf("no visible window \"%s\" after %lu s\n", title, static_cast<unsigned long>(seconds));
  return kNo;
}

// Waits for the program itself to end, not just its window: a program still ending keeps its
// file open, and an uninstall right after would fail to delete it.
int CloseWindowByTitle(const char* title, DWORD seconds) {
  HWND window = FindWindowA(nullptr, title);
  DWORD processId = 0;
  if (window != nullptr) GetWindowThreadProcessId(window, &processId);
  HANDLE process = processId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr;
  if (process == nullptr) {
    std::printf("no program with a window \"%s\" to close\n", title);
    return kNo;
  }
  PostMessageA(window, WM_CLOSE, 0, 0);
  const bool ended = WaitForSingleObject(process, seconds * 1000) == WAIT_OBJECT_0;
  CloseHandle(process);
  if (!ended) {
    std::printf("the program of \"%s\" is still running %lu s after WM_CLOSE\n", title,
                static_cast<unsigned long>(seconds));
    return kNo;
  }
  return kYes;
}

enum class Presence { kRunning, kGone, kUnknown };

// A snapshot can fail while processes start or end; that says nothing about the program.
Presence FindProcess(const char* program) {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return Presence::kUnknown;
  Presence presence = Presence::kUnknown;
  PROCESSENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    presence = Presence::kGone;  // The list could be read.
    if (lstrcmpiA(entry.szExeFile, program) == 0) {
      presence = Presence::kRunning;
      break;
    }
  }
  CloseHandle(snapshot);
  return presence;
}

int WaitForExit(const char* program, DWORD seconds) {
  for (DWORD waited = 0; waited < seconds * 1000; waited += kPollMilliseconds) {
    if (FindProcess(program) == Presence::kGone) return kYes;
    Sleep(kPollMilliseconds);
  }
  std::printf("%s is still running (or no process list could be read) after %lu s\n", program,
              static_cast<unsigned long>(seconds));
  return kNo;
}

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
  int result = kUsage;
  if (argc == 3 && std::strcmp(argv[1], "shortcut") == 0) {
    result = PrintShortcut(argv[2]);
  } else if (argc == 4 && std::strcmp(argv[1], "wait-window") == 0) {
    result = WaitForWindow(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
  } else if (argc == 4 && std::strcmp(argv[1], "close-window") == 0) {
    result = CloseWindowByTitle(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
  } else if (argc == 4 && std::strcmp(argv[1], "wait-exit") == 0) {
    result = WaitForExit(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
  } else {
    std::fprintf(stderr,
                 "usage: release_probe shortcut FILE.lnk | wait-window TITLE SECONDS |"
                 " close-window TITLE SECONDS | wait-exit PROGRAM SECONDS\n");
  }
  std::fflush(stdout);
  return result;
}

// ReplacingFile on Windows: CreateFileW/WriteFile/FlushFileBuffers/MoveFileExW on UTF-16 names, so
// that every name a user can type works, and a console handler that removes the temporary file of
// an unfinished picture. The C runtime's streams are not used: their final flush can fail unseen.
#include <windows.h>

#include <cwchar>
#include <iterator>
#include <mutex>
#include <random>

#include "platform/replacing_file.h"
#include "platform/temporary_name.h"
#include "platform/terminal.h"
#include "platform/windows_text.h"

namespace quorrals {

namespace {

constexpr int kCreateAttempts = 8;
// The longest name of one folder entry, in UTF-16 units.
constexpr std::size_t kMaxEntryNameUnits = 255;
// WriteFile takes a 32-bit length.
constexpr std::size_t kMaxWrite = std::size_t{1} << 30;
// What a process ended by Ctrl+C returns.
constexpr UINT kInterruptedExitCode = 0xC000013A;

// Shared with the console handler, which Windows runs on a thread of its own: the temporary file
// is either removed by it or renamed by Commit, never both.
std::mutex temporaryMutex;
wchar_t interruptedTemporary[32768];
bool temporaryArmed = false;

BOOL WINAPI RemoveTemporaryAndEnd(DWORD) {
    temporaryMutex.lock();
    EndProgressLineIfOpen();
    // The file is open with FILE_SHARE_DELETE: it goes once the process has ended and closed it.
    if (temporaryArmed) DeleteFileW(interruptedTemporary);
    ExitProcess(kInterruptedExitCode);
}

void InstallInterruptHandler() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(RemoveTemporaryAndEnd, TRUE);
}

// temporaryMutex held.
void ArmTemporary(const std::wstring& name) {
    if (name.size() >= std::size(interruptedTemporary)) return;
    std::wmemcpy(interruptedTemporary, name.c_str(), name.size() + 1);
    temporaryArmed = true;
}

}  // namespace

struct ReplacingFile::Platform {
    std::string path;
    std::wstring widePath;
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD writeError = 0;
    bool committed = false;
};

ReplacingFile::ReplacingFile() : platform(std::make_unique<Platform>()) {}

ReplacingFile::~ReplacingFile() {
    Platform& p = *platform;
    if (p.file != INVALID_HANDLE_VALUE) CloseHandle(p.file);
    if (!p.temporary.empty() && !p.committed) {
        std::lock_guard<std::mutex> lock(temporaryMutex);
        temporaryArmed = false;
        DeleteFileW(p.temporary.c_str());
    }
}

std::string ReplacingFile::Create(const std::string& path) {
    InstallInterruptHandler();
    Platform& p = *platform;
    p.path = path;
    p.widePath = WideFromUtf8(path);
    if (p.widePath.empty()) return "cannot write '" + path + "': " + WindowsErrorText(ERROR_INVALID_NAME);
    // The name itself is checked before any work: the temporary file takes a short name where the
    // long one would not fit, so only the final rename would find it too long.
    const std::size_t cut = p.widePath.find_last_of(L"/\\");
    if (p.widePath.size() - (cut == std::wstring::npos ? 0 : cut + 1) > kMaxEntryNameUnits) {
        return "cannot write '" + path + "': File name too long";
    }
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> digits;
    DWORD error = ERROR_FILE_EXISTS;
    // Held from before the file exists until its name is armed, so that Ctrl+C in between waits
    // for the name and removes the file.
    std::lock_guard<std::mutex> lock(temporaryMutex);
    for (int attempt = 0; attempt < kCreateAttempts && error == ERROR_FILE_EXISTS; ++attempt) {
        const std::wstring name = WideFromUtf8(TemporaryNameFor(path, digits(random), "/\\"));
        p.file = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        if (p.file != INVALID_HANDLE_VALUE) {
            p.temporary = name;
            ArmTemporary(name);
            break;
        }
        error = GetLastError();
    }
    if (p.file == INVALID_HANDLE_VALUE) return "cannot write '" + path + "': " + WindowsErrorText(error);
    return "";
}

bool ReplacingFile::Write(std::span<const std::uint8_t> bytes) {
    Platform& p = *platform;
    if (p.writeError != 0) return false;
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(bytes.size() < kMaxWrite ? bytes.size() : kMaxWrite);
        DWORD written = 0;
        if (!WriteFile(p.file, bytes.data(), chunk, &written, nullptr)) {
            p.writeError = GetLastError();
            return false;
        }
        if (written == 0) {
            p.writeError = ERROR_DISK_FULL;
            return false;
        }
        bytes = bytes.subspan(written);
    }
    return true;
}

std::string ReplacingFile::WriteProblem() const {
    return platform->writeError == 0 ? "" : "cannot write '" + platform->path + "': " + WindowsErrorText(platform->writeError);
}

std::string ReplacingFile::Commit() {
    Platform& p = *platform;
    if (p.writeError != 0) return WriteProblem();
    DWORD error = FlushFileBuffers(p.file) ? 0 : GetLastError();
    if (!CloseHandle(p.file) && error == 0) error = GetLastError();
    p.file = INVALID_HANDLE_VALUE;
    if (error != 0) return "cannot write '" + p.path + "': " + WindowsErrorText(error);
    std::lock_guard<std::mutex> lock(temporaryMutex);
    if (!MoveFileExW(p.temporary.c_str(), p.widePath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return "cannot replace '" + p.path + "': " + WindowsErrorText(GetLastError());
    }
    p.committed = true;
    temporaryArmed = false;
    return "";
}

}  // namespace quorrals

// FolderLock on Windows: the lock file opened with no sharing, which ends with the handle.
#include <windows.h>

#include "platform/folder_lock.h"
#include "platform/windows_text.h"

namespace quorrals {

// CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so the same value marks that no
// lock is held.
struct FolderLock::Platform {
    HANDLE file = INVALID_HANDLE_VALUE;
};

FolderLock::FolderLock() : platform(std::make_unique<Platform>()) {}

FolderLock::~FolderLock() {
    if (platform->file != INVALID_HANDLE_VALUE) CloseHandle(platform->file);
}

std::string FolderLock::Take(const std::string& folder) {
    const std::wstring path = WideFromUtf8(folder + "/" + kFolderLockName);
    // The share mode of 0 is the lock: while this handle is open, another open of the file fails
    // with a sharing violation. OPEN_ALWAYS accepts a file left by an earlier run.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // Read before the message is built, as later calls may change it.
        const DWORD error = GetLastError();
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
            return "the folder '" + folder + "' is in use by another run";
        }
        return "cannot lock the folder '" + folder + "': " + WindowsErrorText(error);
    }
    platform->file = file;
    return "";
}

}  // namespace quorrals

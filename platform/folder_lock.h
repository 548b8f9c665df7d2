// One run at a time in a movie's folder: a lock on a file in it that the system lets go of when
// the process ends, however it ends.
#pragma once

#include <memory>
#include <string>

namespace quorrals {

// The lock file's name in the folder.
inline constexpr const char* kFolderLockName = "movie.lock";

class FolderLock {
public:
    FolderLock();
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the folder's lock without waiting. The problem ("the folder 'F' is in use by another
    // run"), or empty once the lock is held until this object goes.
    std::string Take(const std::string& folder);

    struct Platform;

private:
    std::unique_ptr<Platform> platform;
};

}  // namespace quorrals

// FolderLock on POSIX systems: flock on the lock file, which ends with the descriptor.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/folder_lock.h"

namespace quorrals {

struct FolderLock::Platform {
    int descriptor = -1;
};

FolderLock::FolderLock() : platform(std::make_unique<Platform>()) {}

FolderLock::~FolderLock() {
    // Closing ends the lock; the lock file itself stays in the folder.
    if (platform->descriptor >= 0) close(platform->descriptor);
}

std::string FolderLock::Take(const std::string& folder) {
    const std::string path = folder + "/" + kFolderLockName;
    // O_CLOEXEC keeps the descriptor out of programs this one executes, which would otherwise hold
    // the lock after this run has ended.
    const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0) return "cannot lock the folder '" + folder + "': " + std::generic_category().message(errno);
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close may change errno.
        const int error = errno;
        close(descriptor);
        if (error == EWOULDBLOCK) return "the folder '" + folder + "' is in use by another run";
        return "cannot lock the folder '" + folder + "': " + std::generic_category().message(error);
    }
    // Stored only once the lock is held, so a failed Take leaves nothing for the destructor to
    // close.
    platform->descriptor = descriptor;
    return "";
}

}  // namespace quorrals

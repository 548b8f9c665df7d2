// ReplacingFile on POSIX systems: open/write/fsync/close/rename, and signal handlers that remove
// the temporary file of an unfinished picture.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/interrupt_signals_posix.h"
#include "platform/replacing_file.h"
#include "platform/terminal.h"
#include "platform/temporary_name.h"

namespace quorrals {

namespace {

constexpr int kCreateAttempts = 8;

// What the signal handler may read, on whichever thread the signal finds: a name in a static
// buffer, armed while the file exists.
char interruptedTemporary[8192];
std::atomic<int> temporaryArmed{0};
// Set while a temporary file is created: the file may exist before its name is armed, so a signal
// that comes then is held here, beside the flag, for Create to act on once the name is armed.
constexpr int kCreating = 0x10000;
std::atomic<int> creation{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

extern "C" void RemoveTemporaryAndEnd(int signalNumber) {
    int expected = kCreating;
    if (creation.compare_exchange_strong(expected, kCreating | signalNumber)) return;
    EndProgressLineIfOpen();
    if (temporaryArmed.load() != 0) unlink(interruptedTemporary);
    // The handler was installed with SA_RESETHAND: the signal, raised again, ends the program as
    // it would have without us once the handler returns.
    raise(signalNumber);
}

// Ends the program for a signal held while the file was created, as the handler would have.
void EndIfInterruptedWhileCreating() {
    const int held = creation.exchange(0) & ~kCreating;
    if (held == 0) return;
    EndProgressLineIfOpen();
    if (temporaryArmed.load() != 0) unlink(interruptedTemporary);
    raise(held);
}

// A program that ends by exit() in the middle of a file (a library that gives up, such as MPI when
// its launcher is gone) removes the file too.
extern "C" void RemoveTemporaryAtExit() {
    if (temporaryArmed.exchange(0) != 0) unlink(interruptedTemporary);
}

void InstallInterruptHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(RemoveTemporaryAtExit);
    IgnoreWriteSignals();
    for (int signalNumber : kInterruptSignals) {
        struct sigaction previous {};
        sigaction(signalNumber, nullptr, &previous);
        // A signal the caller chose to ignore (nohup) stays ignored.
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = RemoveTemporaryAndEnd;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        sigaction(signalNumber, &action, nullptr);
    }
}

void ArmTemporary(const std::string& name) {
    if (name.size() >= sizeof interruptedTemporary) return;
    std::memcpy(interruptedTemporary, name.c_str(), name.size() + 1);
    temporaryArmed.store(1);
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

// Whether the entry's name fits its folder's file system (pathconf, else 255 bytes).
std::string NameProblem(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
    const std::size_t nameBytes = path.size() - (cut == std::string::npos ? 0 : cut + 1);
    const long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::size_t allowed = limit > 0 ? static_cast<std::size_t>(limit) : kMaxEntryNameBytes;
    return nameBytes > allowed ? "cannot write '" + path + "': " + ErrorText(ENAMETOOLONG) : "";
}

}  // namespace

struct ReplacingFile::Platform {
    std::string path;
    std::string temporary;
    int descriptor = -1;
    int writeError = 0;
    bool committed = false;
    // The file has no name until Commit gives it `temporary`, just before the rename.
    bool unnamed = false;
};

ReplacingFile::ReplacingFile() : platform(std::make_unique<Platform>()) {}

ReplacingFile::~ReplacingFile() {
    if (platform->descriptor >= 0) close(platform->descriptor);
    // Removed before the name is disarmed: a signal in between removes nothing that exists.
    if (!platform->temporary.empty() && !platform->committed) {
        unlink(platform->temporary.c_str());
        temporaryArmed.store(0);
    }
}

namespace {

std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? "." : (cut == 0 ? "/" : path.substr(0, cut));
}

// A file with a name of its own beside `path`, armed for the signal handlers; -1 and errno when
// none could be made.
int CreateNamed(const std::string& path, std::string& name, int flags) {
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> digits;
    int error = EEXIST;
    for (int attempt = 0; attempt < kCreateAttempts && error == EEXIST; ++attempt) {
        name = TemporaryNameFor(path, digits(random), "/");
        const int descriptor = open(name.c_str(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            ArmTemporary(name);
            return descriptor;
        }
        error = errno;
    }
    errno = error;
    return -1;
}

}  // namespace

std::string ReplacingFile::Create(const std::string& path) {
    InstallInterruptHandlers();
    Platform& p = *platform;
    p.path = path;
    // The name itself is checked before any work: the temporary file takes a short name where the
    // long one would not fit, so only the final rename would find it too long.
    if (const std::string problem = NameProblem(path); !problem.empty()) return problem;
    creation.store(kCreating);
#if defined(O_TMPFILE)
    // Where the file system has them, a file without a name until it is complete: however the
    // program ends before (SIGKILL, a library's _exit), nothing is left behind.
    p.descriptor = open(FolderOf(path).c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    // Its name comes through /proc at the end: without /proc it could never get one.
    if (p.descriptor >= 0 && access(("/proc/self/fd/" + std::to_string(p.descriptor)).c_str(), F_OK) != 0) {
        close(p.descriptor);
        p.descriptor = -1;
    }
    p.unnamed = p.descriptor >= 0;
#endif
    int error = 0;
    if (p.descriptor < 0) {
        p.descriptor = CreateNamed(path, p.temporary, O_WRONLY);
        error = errno;
    }
    EndIfInterruptedWhileCreating();
    if (p.descriptor < 0) return "cannot write '" + path + "': " + ErrorText(error);
    // The new file keeps what the user set on the one it replaces. Only root may give a file to
    // another owner, so a refused owner is no failure; the bits come after it, since a change of
    // owner clears the set-user-ID bit.
    struct stat old {};
    if (stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        const bool sameOwner = fchown(p.descriptor, old.st_uid, old.st_gid) == 0;
        static_cast<void>(sameOwner);
        fchmod(p.descriptor, old.st_mode & 07777);
    }
    return "";
}

bool ReplacingFile::Write(std::span<const std::uint8_t> bytes) {
    Platform& p = *platform;
    if (p.writeError != 0) return false;
    while (!bytes.empty()) {
        const ssize_t written = write(p.descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            p.writeError = errno;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

std::string ReplacingFile::WriteProblem() const {
    return platform->writeError == 0 ? "" : "cannot write '" + platform->path + "': " + ErrorText(platform->writeError);
}

namespace {

// The unnamed file's first name, beside `path`: a link made through /proc, which needs no privilege
// (linkat with AT_EMPTY_PATH does).
int NameUnnamed(int descriptor, const std::string& path, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    std::random_device random;
    std::uniform_int_distribution<std::uint32_t> digits;
    int error = EEXIST;
    creation.store(kCreating);
    for (int attempt = 0; attempt < kCreateAttempts && error == EEXIST; ++attempt) {
        name = TemporaryNameFor(path, digits(random), "/");
        if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            ArmTemporary(name);
            error = 0;
            break;
        }
        error = errno;
    }
    EndIfInterruptedWhileCreating();
    return error;
}

}  // namespace

std::string ReplacingFile::Commit() {
    Platform& p = *platform;
    if (p.writeError != 0) return WriteProblem();
    // Data on the disk before the name: after a crash the target is the old file or the new one.
    const bool synced = fsync(p.descriptor) == 0 || errno == EINVAL;
    int error = synced ? 0 : errno;
    if (error == 0 && p.unnamed) error = NameUnnamed(p.descriptor, p.path, p.temporary);
    if (close(p.descriptor) != 0 && error == 0) error = errno;
    p.descriptor = -1;
    if (error != 0) return "cannot write '" + p.path + "': " + ErrorText(error);
    if (rename(p.temporary.c_str(), p.path.c_str()) != 0) {
        return "cannot replace '" + p.path + "': " + ErrorText(errno);
    }
    p.committed = true;
    temporaryArmed.store(0);
    return "";
}

}  // namespace quorrals

// ffmpeg as a child process with a pipe to its standard input (POSIX).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/interrupt_signals_posix.h"
#include "platform/mp4_check.h"
#include "platform/terminal.h"
#include "platform/video_encoder.h"

// The process environment, which POSIX declares nowhere in a header.
extern char** environ;

namespace quorrals {

namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

// What the interrupt handler needs while ffmpeg runs: its process and the file it writes.
std::atomic<pid_t> encoderChild{0};
char encoderOutput[8192];
struct sigaction interruptedBefore[kInterruptSignalCount];

extern "C" void EndEncoderAndRaise(int signalNumber) {
    const pid_t child = encoderChild.load();
    EndProgressLineIfOpen();
    if (child > 0) {
        kill(child, SIGKILL);
        unlink(encoderOutput);
    }
    for (int n = 0; n < kInterruptSignalCount; ++n) {
        if (kInterruptSignals[n] == signalNumber) sigaction(signalNumber, &interruptedBefore[n], nullptr);
    }
    raise(signalNumber);
}

// Installs the handler for the time ffmpeg runs, and puts the ones before it back afterwards.
class EncoderInterrupts {
public:
    EncoderInterrupts(pid_t child, const std::string& output) {
        if (output.size() < sizeof encoderOutput) std::memcpy(encoderOutput, output.c_str(), output.size() + 1);
        for (int n = 0; n < kInterruptSignalCount; ++n) {
            sigaction(kInterruptSignals[n], nullptr, &interruptedBefore[n]);
            if (interruptedBefore[n].sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = EndEncoderAndRaise;
            sigemptyset(&action.sa_mask);
            sigaction(kInterruptSignals[n], &action, nullptr);
        }
        encoderChild.store(child);
    }
    ~EncoderInterrupts() {
        encoderChild.store(0);
        for (int n = 0; n < kInterruptSignalCount; ++n) sigaction(kInterruptSignals[n], &interruptedBefore[n], nullptr);
    }
    EncoderInterrupts(const EncoderInterrupts&) = delete;
    EncoderInterrupts& operator=(const EncoderInterrupts&) = delete;
};

// Writes everything, waiting at most `stallSeconds` for the reader each time the pipe is full.
bool WriteAll(int fd, const char* data, std::size_t size, int stallSeconds, bool& stalled) {
    while (size > 0) {
        pollfd ready{fd, POLLOUT, 0};
        const int polled = poll(&ready, 1, stallSeconds * 1000);
        if (polled < 0 && errno == EINTR) continue;
        if (polled == 0) {
            stalled = true;
            return false;
        }
        const ssize_t n = write(fd, data, size);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies one frame file into the pipe; false when the file cannot be read or the pipe is closed.
bool SendFile(int fd, const std::string& path, int stallSeconds, bool& stalled) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> chunk(1 << 16);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (in.gcount() > 0 &&
            !WriteAll(fd, chunk.data(), static_cast<std::size_t>(in.gcount()), stallSeconds, stalled)) {
            return false;
        }
    }
    return in.eof();
}

// Waits for the child to end, at most `seconds`; false (the child ended by force) when it did not.
bool WaitAtMost(pid_t child, int seconds, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return true;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// The file's bytes on the disk before it takes the video's name.
bool Flush(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    return close(fd) == 0 && synced;
}

}  // namespace

bool VideoEncoderAvailable() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folders(path);
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        // An empty entry is the current folder.
        const std::string program = end == start ? std::string("./ffmpeg") : folders.substr(start, end - start) + "/ffmpeg";
        if (access(program.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string EncodeVideo(const std::vector<std::string>& framePaths, double framesPerSecond,
                        const std::string& output, int crf, const EncoderTimeouts& timeouts) {
    const std::string temporary = output + ".part.mp4";
    std::vector<std::string> args = VideoEncoderArguments(framesPerSecond, temporary, crf);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "cannot start ffmpeg: " + ErrorText(errno);
    // The renderer's end is not inherited by ffmpeg, so that closing it ends ffmpeg's input.
    fcntl(pipeEnds[1], F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[0]);
    if (spawned != 0) {
        close(pipeEnds[1]);
        return "cannot start ffmpeg: " + ErrorText(spawned);
    }
    std::string problem;
    {
        const EncoderInterrupts interrupts(child, temporary);
        // A closed pipe must come back as an error of write, not end the renderer.
        struct sigaction ignore {}, previous {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &previous);
        bool sent = true;
        bool stalled = false;
        for (const std::string& path : framePaths) {
            if (!SendFile(pipeEnds[1], path, timeouts.stallSeconds, stalled)) {
                sent = false;
                break;
            }
        }
        close(pipeEnds[1]);
        sigaction(SIGPIPE, &previous, nullptr);
        int status = 0;
        if (stalled) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            problem = "ffmpeg stopped reading the frames for '" + output + "' (nothing read for " +
                      std::to_string(timeouts.stallSeconds) + " s)";
        } else if (!WaitAtMost(child, timeouts.finishSeconds, status)) {
            problem = "ffmpeg did not finish '" + output + "' within " + std::to_string(timeouts.finishSeconds) +
                      " s of its last frame";
        } else if (!sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            problem = "ffmpeg could not encode '" + output + "'";
        } else if (!Flush(temporary)) {
            problem = "cannot write '" + output + "': " + ErrorText(errno);
        } else if (const std::string damage = Mp4VideoProblem(temporary, static_cast<std::uint32_t>(framePaths.size()));
                   !damage.empty()) {
            problem = "ffmpeg's video for '" + output + "' is broken (" + damage + ")";
        }
        if (!problem.empty()) std::remove(temporary.c_str());
    }
    if (!problem.empty()) return problem + "; the old video, if any, is kept";
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        const int error = errno;
        std::remove(temporary.c_str());
        return "cannot replace '" + output + "': " + ErrorText(error);
    }
    return "";
}

}  // namespace quorrals

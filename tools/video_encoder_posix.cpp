// ffmpeg as a child process with a pipe to its standard input (POSIX).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

#include "tools/video_encoder.h"

extern char** environ;

namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

// A pipe may take only part of the data in one write, so the rest is sent in further rounds; EINTR
// retries, other errors give false.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies one frame file into the pipe; false when the file cannot be read or the pipe is closed.
bool SendFile(int fd, const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char chunk[1 << 16];
    // The last read usually comes up short and ends the loop, so its bytes are sent before the
    // stream is tested again.
    while (in) {
        in.read(chunk, sizeof chunk);
        if (in.gcount() > 0 && !WriteAll(fd, chunk, static_cast<std::size_t>(in.gcount()))) return false;
    }
    // A file that failed to open never reaches end of file and so gives false; an empty one sends
    // nothing and succeeds.
    return in.eof();
}

}  // namespace

bool VideoEncoderAvailable() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string folders(path);
    // `<=` also visits the empty entry after a trailing colon: "/bin:" tries "/bin/ffmpeg", then
    // "./ffmpeg".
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
                        const std::string& output) {
    const std::string temporary = output + ".part.mp4";
    std::vector<std::string> args = VideoEncoderArguments(framesPerSecond, temporary);
    std::vector<char*> argv;
    // These pointers lead into the strings of args, which must stay alive and unchanged until the
    // spawn.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return "cannot start ffmpeg: " + ErrorText(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    // If the child kept the write end, its standard input would never reach end of file.
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed, a write after ffmpeg has exited fails with EPIPE instead of blocking
    // on a full pipe.
    close(pipeEnds[0]);
    if (spawned != 0) {
        close(pipeEnds[1]);
        return "cannot start ffmpeg: " + ErrorText(spawned);
    }
    // A closed pipe must come back as an error of write, not end the renderer.
    struct sigaction ignore {}, previous {};
    // Set after the spawn, so ffmpeg does not inherit the ignored signal; it applies to the whole
    // process until restored below.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    bool sent = true;
    for (const std::string& path : framePaths) {
        if (!SendFile(pipeEnds[1], path)) {
            sent = false;
            break;
        }
    }
    // This is ffmpeg's end of input; it must come before waitpid, or each process would wait for
    // the other.
    close(pipeEnds[1]);
    sigaction(SIGPIPE, &previous, nullptr);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A broken send counts as failure even if ffmpeg exits with 0, since frames would be missing.
    const bool encoded = sent && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!encoded) {
        std::remove(temporary.c_str());
        return "ffmpeg could not encode '" + output + "'";
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        // Saved first, since remove may change errno.
        const int error = errno;
        std::remove(temporary.c_str());
        return "cannot replace '" + output + "': " + ErrorText(error);
    }
    return "";
}

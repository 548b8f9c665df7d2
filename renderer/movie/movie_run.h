// A zoom movie on disk: its numbered frames in one folder, rendered one after another, and the
// MP4 made from them when ffmpeg is available. A stopped run resumes where it stopped: every
// frame file is written under a temporary name and renamed when complete, and a frame that exists
// is used once it passes the request's check (a whole PNG of the movie's size), else made again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorrals {

// Why the frame file at this path cannot be used, or empty.
using FrameCheck = std::function<std::string(const std::string& path)>;

struct MovieRequest {
    std::uint32_t frames = 0;
    std::string folder;
    double framesPerSecond = 30.0;
    // Frames found on disk are taken as they are when none is given.
    FrameCheck checkFrame = nullptr;
};

// Writes frame n as a complete PNG file at path; returns the problem or "".
using FrameRenderer = std::function<std::string(std::uint32_t n, const std::string& path)>;
// Encodes the frame files, in order, at the rate into the video file; returns the problem or "".
using VideoEncodeFunction =
    std::function<std::string(const std::vector<std::string>& framePaths, double framesPerSecond, const std::string& output)>;
// Told the number of frames on disk after each one.
using FrameProgress = std::function<void(std::uint32_t framesDone)>;

struct MovieOutcome {
    std::string problem;  // empty on success
    // Of this process's frames: those rendered now, and those found complete on disk.
    std::uint32_t rendered = 0;
    std::uint32_t reused = 0;
    bool encoded = false;      // the MP4 was written
    // A line for each frame found on disk that failed the check and was made again.
    std::vector<std::string> notes;
};

// The MP4's name in the movie's folder.
inline constexpr const char* kMovieVideoName = "movie.mp4";

// Which frames this process makes; the others are made elsewhere, into the same folder.
using FrameOwner = std::function<bool(std::uint32_t n)>;

// Renders the missing frames that `owns` gives this process, then encodes the video from all the
// frames when `encode` is set (ffmpeg is available).
MovieOutcome RunZoomMovie(const MovieRequest& request, const FrameOwner& owns, const FrameRenderer& render,
                          const FrameProgress& progress, const VideoEncodeFunction& encode);

}  // namespace quorrals

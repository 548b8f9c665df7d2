// The MP4 of a zoom movie: its PNG frames piped into ffmpeg (H.264, yuv420p), when ffmpeg is on
// the PATH. The program is started with its arguments as a list, never through a shell, so no file
// name can change what it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorrals {

// Whether an ffmpeg program can be found on the PATH.
bool VideoEncoderAvailable();

// How long ffmpeg may go without reading while frames are fed to it, and how long it may take to
// finish once its input is closed, before it is ended and the encoding fails.
struct EncoderTimeouts {
    int stallSeconds = 300;
    int finishSeconds = 300;
};

// Feeds the frame files, in order, to ffmpeg at the given rate and writes the MP4 to a temporary
// name beside `output`. That file takes the place of `output` only once ffmpeg has succeeded and
// the file, flushed to the disk, holds all the frames (Mp4VideoProblem); otherwise the old video
// stays. An interrupt meanwhile ends ffmpeg and removes the temporary file. The problem, or empty.
// crf: the encoder's constant rate factor, 0 (lossless) to 51, or kEncoderDefaultCrf for its own.
inline constexpr int kEncoderDefaultCrf = -1;
[[nodiscard]] std::string EncodeVideo(const std::vector<std::string>& framePaths, double framesPerSecond,
                        const std::string& output, int crf = kEncoderDefaultCrf, const EncoderTimeouts& timeouts = {});

// ffmpeg's arguments for reading PNG pictures from its standard input and writing H.264 MP4 to
// `output`; odd sizes are padded to even ones, which yuv420p needs.
std::vector<std::string> VideoEncoderArguments(double framesPerSecond, const std::string& output,
                                               int crf = kEncoderDefaultCrf);

// A warning when frames of this size at this rate need an H.264 level above 5.2, the highest that
// common players and devices take (at most 36864 macroblocks a frame, 2073600 a second, and 8688
// pixels a side), or empty.
std::string H264LevelWarning(std::uint32_t width, std::uint32_t height, double framesPerSecond);

}  // namespace quorrals

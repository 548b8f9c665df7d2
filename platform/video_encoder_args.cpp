/*
 * Computes ffmpeg's argument list and the level warning purely from the values passed in, without
 * starting a process or touching a file.
 */
#include <cstdint>
#include <cstdio>

#include "platform/video_encoder.h"

namespace quorrals {

std::vector<std::string> VideoEncoderArguments(double framesPerSecond, const std::string& output, int crf) {
    char rate[32];
    // Seventeen significant digits carry a double through text unchanged, so a rate such as
    // 30000/1001 is not rounded.
    std::snprintf(rate, sizeof rate, "%.17g", framesPerSecond);
    std::vector<std::string> args = {"ffmpeg",  "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                     "-f",      "image2pipe",   "-framerate", rate,    "-c:v",     "png",
                                     "-i",      "pipe:0",       "-vf",        "pad=ceil(iw/2)*2:ceil(ih/2)*2",
                                     "-c:v",    "libx264",      "-pix_fmt",  "yuv420p"};
    // ffmpeg applies options to the next file named, so these must stand after the input and
    // before the output.
    if (crf != kEncoderDefaultCrf) args.insert(args.end(), {"-crf", std::to_string(crf)});
    args.insert(args.end(), {"-f", "mp4", output});
    return args;
}

std::string H264LevelWarning(std::uint32_t width, std::uint32_t height, double framesPerSecond) {
    // The frames are padded to even sides, then coded in macroblocks of 16x16.
    const std::uint64_t columns = (std::uint64_t{width} + 1) / 2 * 2 / 16 + ((std::uint64_t{width} + 1) / 2 * 2 % 16 != 0);
    // Rounded up: 1080 rows give 67 full blocks and 8 left over, so 68.
    const std::uint64_t rows = (std::uint64_t{height} + 1) / 2 * 2 / 16 + ((std::uint64_t{height} + 1) / 2 * 2 % 16 != 0);
    const std::uint64_t blocks = columns * rows;
    // A side of 543 blocks is 8688 pixels.
    const bool tooLarge = blocks > 36864 || columns > 543 || rows > 543;
    // 3840x2160 is 240 x 135 = 32400 blocks; at 64 frames a second that is exactly 2073600, which
    // still passes.
    const bool tooFast = static_cast<double>(blocks) * framesPerSecond > 2073600.0;
    if (!tooLarge && !tooFast) return "";
    char rate[32];
    std::snprintf(rate, sizeof rate, "%g", framesPerSecond);
    return "warning: " + std::to_string(width) + "x" + std::to_string(height) + " frames at " + rate +
           " a second need H.264 level 6, which many players refuse; 3840x2160 at 60 a second and smaller "
           "frames play nearly everywhere";
}

}  // namespace quorrals

/*
 * Builds the argument list, program name first, that EncodeVideo hands to the spawned process.
 */
#include <cstdio>

#include "tools/video_encoder.h"

std::vector<std::string> VideoEncoderArguments(double framesPerSecond, const std::string& output) {
    char rate[32];
    // 17 significant digits carry a double through text without changing its value.
    std::snprintf(rate, sizeof rate, "%.17g", framesPerSecond);
    return {"ffmpeg",  "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
            "-f",      "image2pipe",   "-framerate", rate,    "-c:v",     "png",
            "-i",      "pipe:0",       "-vf",        "pad=ceil(iw/2)*2:ceil(ih/2)*2",
            "-c:v",    "libx264",      "-pix_fmt",  "yuv420p", "-f",      "mp4",
            output};
}

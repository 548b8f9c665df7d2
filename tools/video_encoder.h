// The MP4 of a zoom movie: its PNG frames piped into ffmpeg (H.264, yuv420p), when ffmpeg is on
// the PATH. The program is started with its arguments as a list, never through a shell, so no file
// name can change what it runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Whether an ffmpeg program can be found on the PATH.
bool VideoEncoderAvailable();

// Feeds the frame files, in order, to ffmpeg at the given rate and writes the MP4 to a temporary
// name beside `output`, renamed over it once ffmpeg has succeeded. The problem, or empty.
std::string EncodeVideo(const std::vector<std::string>& framePaths, double framesPerSecond,
                        const std::string& output);

// ffmpeg's arguments for reading PNG pictures from its standard input and writing H.264 MP4 to
// `output`; odd sizes are padded to even ones, which yuv420p needs.
std::vector<std::string> VideoEncoderArguments(double framesPerSecond, const std::string& output);

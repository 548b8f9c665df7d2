// Whether an MP4 file is whole and holds a video of a given number of frames, read from the
// container itself: the top-level boxes must fill the file exactly, the media data must be there,
// and the video track's sample table must count the frames. An encoder that was cut short (a full
// disk, a signal) leaves a file that fails it, whatever its exit code said.
#pragma once

#include <cstdint>
#include <string>

namespace quorrals {

// Why the file is not such a video ("it has no moov box"), or empty.
std::string Mp4VideoProblem(const std::string& path, std::uint32_t frames);

// The video frames that the moov box's bytes (without its own header) count; false when they hold
// no video track with a sample table.
bool Mp4VideoFrames(const std::uint8_t* moov, std::uint64_t size, std::uint64_t& frames);

}  // namespace quorrals

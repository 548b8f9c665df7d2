// A movie's folder made ready for one run: locked against other runs, cleared of the temporary
// files that runs before it left when they were killed, and holding the record of the movie it
// makes, so that a run with another command line cannot mix its frames with another movie's.
#pragma once

#include <cstdint>
#include <string>

#include "platform/folder_lock.h"
#include "renderer/movie/movie_record.h"

namespace quorrals {

// Creates the folder if need be and takes its lock into `lock`. A folder that holds another
// movie is refused, unless startOver asks to remove that movie's frames, video and record first;
// a folder with frames but no record (from an earlier version) is taken as this movie's. The
// problem, or empty.
[[nodiscard]] std::string PrepareMovieFolder(const std::string& folder, const MovieRecord& record, bool startOver,
                               FolderLock& lock);

// The record of how movie.mp4 was encoded from the frames: the rate and the quality.
inline constexpr const char* kVideoRecordName = "video.txt";
std::string VideoRecordText(double framesPerSecond, int crf);

// Whether the folder holds the finished video of this movie: a whole movie.mp4 of `frames` frames,
// encoded at this rate and quality. Nothing needs making then, whether the frames are there or not.
bool MovieIsFinished(const std::string& folder, std::uint32_t frames, double framesPerSecond, int crf);

// After the video was made: records how, and with dropFrames removes the frames. The problem, or
// empty.
[[nodiscard]] std::string FinishMovieFolder(const std::string& folder, double framesPerSecond, int crf, bool dropFrames);

// Whether a folder entry is a temporary file that a run writes: a frame or the record before its
// rename, or the video while ffmpeg writes it.
bool IsMovieTemporaryName(const std::string& name);

}  // namespace quorrals

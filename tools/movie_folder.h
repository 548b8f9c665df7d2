// A movie's folder made ready for one run: locked against other runs, cleared of the temporary
// files that runs before it left when they were killed, and holding the record of the movie it
// makes, so that a run with another command line cannot mix its frames with another movie's.
#pragma once

#include <string>

#include "tools/folder_lock.h"
#include "tools/movie_record.h"

// Creates the folder if need be and takes its lock into `lock`. A folder that holds another
// movie is refused, unless startOver asks to remove that movie's frames, video and record first;
// a folder with frames but no record (from an earlier version) is taken as this movie's. The
// problem, or empty.
std::string PrepareMovieFolder(const std::string& folder, const MovieRecord& record, bool startOver,
                               FolderLock& lock);

// Whether a folder entry is a temporary file that a run writes: a frame or the record before its
// rename, or the video while ffmpeg writes it.
bool IsMovieTemporaryName(const std::string& name);

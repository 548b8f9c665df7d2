// A whole picture computed on every processor: the calling thread and one pool of workers, made
// once per process, take its rows one at a time. The words are those of ComputeImage.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/image/image.h"

namespace quorrals {

// Returns when every row is done; rows are taken by the calling thread as well.
void ComputeImageInParallel(const PictureDescription& picture, std::uint32_t* words);

// The same, and the calling thread does its own work beside its rows: started() while the workers
// begin, then rowsReady(first, count) for rows [first, first + count) once they and all rows below
// them are done, at least minimumRows of them, and at the end for the rest (RowPool::RunInOrder).
void ComputeImageInParallel(const PictureDescription& picture, std::uint32_t* words, std::uint32_t minimumRows, const std::function<void()>& started,
                            const std::function<void(std::uint32_t, std::uint32_t)>& rowsReady);

// How many threads compute a picture, the caller's included, for the text of QUORRALS_THREADS:
// a whole number from 1 to kMaxPictureThreads, else (no text, or anything else) every processor.
// 1 means no worker at all.
constexpr unsigned kMaxPictureThreads = 1024;
unsigned PictureThreadsForSetting(const char* value, unsigned processors);

// The count the process's pool was made for (it is made on first use).
unsigned PictureThreadCount();

}  // namespace quorrals

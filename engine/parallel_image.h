// A whole picture computed on every processor: the calling thread and one pool of workers, made
// once per process, take its rows one at a time. The words are those of ComputeImage.
#pragma once

#include "engine/image.h"

// Returns when every row is done; rows are taken by the calling thread as well.
void ComputeImageInParallel(const ExplorerSettings& settings, const ImageBuffer& buffer);

// How many threads compute a picture, the caller's included, for the text of QUORRALS_THREADS:
// a whole number from 1 to kMaxPictureThreads, else (no text, or anything else) every processor.
// 1 means no worker at all.
constexpr unsigned kMaxPictureThreads = 1024;
unsigned PictureThreadsForSetting(const char* value, unsigned processors);

// The count the process's pool was made for (it is made on first use).
unsigned PictureThreadCount();

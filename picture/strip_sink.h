// Where the strips of a picture go, and which of them this process makes: the seam between the
// stream, which computes strips on a pool and hands them on in file order, and the run that uses
// it. A process working alone makes every strip and writes the file; a rank of an MPI job makes
// its share of the strips, and either writes them into the file between the other ranks' strips
// or sends them to the rank that does.
#pragma once

#include <cstdint>

#include "picture/byte_sink.h"
#include "picture/picture_strips.h"

namespace quorrals {

// The strips one of several processes makes: strip s belongs to process s mod processCount, so
// that slow and fast parts of a picture are shared out evenly.
struct StripShare {
    std::uint32_t process = 0;
    std::uint32_t processCount = 1;

    // The number of this process's strips among stripCount.
    std::uint32_t Count(std::uint32_t stripCount) const {
        return stripCount > process ? (stripCount - process - 1) / processCount + 1 : 0;
    }
    // The picture's number of this process's k-th strip.
    std::uint32_t Strip(std::uint32_t k) const { return process + k * processCount; }
};

class StripSink {
public:
    explicit StripSink(StripShare share = {}) : share(share) {}
    virtual ~StripSink() = default;

    // The strips this process makes.
    StripShare Share() const { return share; }

    // Begin once, then Add for each of this process's strips in increasing order, then End; one
    // call at a time, from whichever thread of the pool hands the strip on. The data's bytes
    // last only until Add returns. False when the sink cannot go on (it keeps the reason): the
    // stream stops.
    virtual bool Begin() = 0;
    virtual bool Add(std::uint32_t strip, const StripData& data) = 0;
    virtual bool End() = 0;

private:
    StripShare share;
};

// Every strip, in the file's framing, to a byte sink: the picture of one process alone.
class FileStripSink : public StripSink {
public:
    FileStripSink(const PictureShape& shape, ByteSink& bytes) : writer(shape, bytes) {}
    bool Begin() override { return writer.Begin(); }
    bool Add(std::uint32_t, const StripData& data) override { return writer.Add(data); }
    bool End() override { return writer.End(); }

private:
    StripFileWriter writer;
};

}  // namespace quorrals

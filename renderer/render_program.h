// The renderer's run, shared by the program that works alone and the one that works as one rank of
// an MPI job: both read the same command line and make the same files, byte for byte.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/deep/deep_plan.h"
#include "engine/parallel/row_pool.h"
#include "picture/picture_rows.h"
#include "picture/picture_stream.h"
#include "renderer/render_options.h"

namespace quorrals {

// How the work of a run is shared. This base does everything in this process; the MPI program
// shares a picture's strips and a movie's frames out over the ranks.
class RenderDistribution {
public:
    virtual ~RenderDistribution() = default;

    // Writes the picture of these rows (in the request's size and format) to path, in full or not
    // at all, calling progress(stripsDone) about every tick. The problem, or empty.
    virtual std::string WritePicture(const RenderRequest& request, const PictureRows& rows, const std::string& path,
                                     RowPool& pool, const std::function<void(std::uint32_t)>& progress) const;
    // The plan of a deep request (PrepareDeepRender); nullptr with the problem when it cannot be
    // made. The MPI program makes it once a machine, in memory the machine's ranks share.
    virtual std::unique_ptr<DeepPlan> PrepareDeep(const RenderRequest& request, std::string& problem) const;
    // Whether this process renders frame n of a movie (each frame is made whole by one process).
    virtual bool OwnsFrame(std::uint32_t) const { return true; }
    // The program's name, as --version prints it.
    virtual const char* ProgramName() const { return "quorrals-render"; }
    // Whether this process shows progress, writes the picture file and makes the video.
    virtual bool IsLeader() const { return true; }
    // Returns once every process has come here.
    virtual void WaitForAll() const {}
    // The sum of every process's value; each process calls it.
    virtual std::uint32_t SumOverAll(std::uint32_t value) const { return value; }

    // The picture made by this process alone.
    static std::string WriteOwnPicture(const RenderRequest& request, const PictureRows& rows, const std::string& path,
                                       RowPool& pool, const std::function<void(std::uint32_t)>& progress);
};

// What went wrong in streaming a picture to path, or empty when it was written; sinkProblem is the
// reason the sink gave for refusing a strip.
std::string PictureStreamProblem(StreamResult result, const std::string& sinkProblem, const std::string& path);

// Reads the command line and does what it asks; the exit code.
int RunRenderProgram(int argc, char** argv, const RenderDistribution& distribution);

}  // namespace quorrals

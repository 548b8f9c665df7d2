// quorrals-render-mpi: the renderer as the ranks of an MPI job. Each rank streams its share of a
// picture's strips (strip s belongs to rank s mod size) as quorrals-render streams all of them, on
// its own threads and in the same memory; rank 0 writes its own strips between those the others
// send, in order, into the one file, byte for byte the file quorrals-render makes.
// A movie's frames go to the ranks the same way, each frame made whole by its rank. A rank that
// fails tells rank 0, which removes its temporary file, names the failure and ends the job.
#include <mpi.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/deep/deep_plan_share.h"
#include "renderer/deep_render.h"
#include "picture/picture_rows.h"
#include "picture/picture_stream.h"
#include "renderer/render_options.h"
#include "renderer/render_program.h"
#include "renderer/stored_options.h"
#include "platform/replacing_file.h"

namespace quorrals {

namespace {

constexpr int kStripTag = 1;
constexpr auto kProgressTick = std::chrono::milliseconds(100);

// The process that started this rank: mpirun, or its daemon on another machine. When it is gone
// the rank is an orphan of the system, which has become its parent.
pid_t launcher = 0;

bool LauncherGone() { return getppid() != launcher; }

constexpr std::uintptr_t kBlockAlignment = 64;

std::uint8_t* Aligned(void* base) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(base);
    return static_cast<std::uint8_t*>(base) + ((kBlockAlignment - at % kBlockAlignment) % kBlockAlignment);
}

// The memory shared by the ranks of a machine, freed before MPI ends.
std::vector<MPI_Win>& SharedWindows() {
    static std::vector<MPI_Win> windows;
    return windows;
}

// What goes before a strip's bytes in its message.
struct StripHeader {
    std::uint32_t ok;  // 0: the rank failed, and the message holds its problem text instead
    std::uint32_t filteredAdler;
    std::uint64_t filteredSize;
};

// The most bytes a strip's message of this shape takes.
std::size_t LargestMessage(const PictureShape& shape) {
    return sizeof(StripHeader) + 4 * StripEncoder::MemoryWords(shape);
}

// A strip sink that keeps the reason it refused a strip.
class RankSink : public StripSink {
public:
    using StripSink::StripSink;
    const std::string& Problem() const { return problem; }

protected:
    bool Refuse(std::string reason) {
        problem = std::move(reason);
        return false;
    }
    // Room for the largest message, made before the first strip so that none allocates.
    bool ReserveMessage(std::vector<std::uint8_t>& message, const PictureShape& shape) {
        try {
            message.reserve(LargestMessage(shape));
            return true;
        } catch (const std::bad_alloc&) {
            return Refuse("not enough memory for the strips of a picture");
        }
    }

private:
    std::string problem;
};

// A rank other than 0: its strips go to rank 0 as messages, in order.
class SendingSink : public RankSink {
public:
    SendingSink(const PictureShape& shape, StripShare share) : RankSink(share), shape(shape) {}

    bool Begin() override { return ReserveMessage(message, shape); }
    bool Add(std::uint32_t, const StripData& data) override {
        const StripHeader header{1, data.filteredAdler, data.filteredSize};
        message.resize(sizeof header + data.bytes.size());
        std::memcpy(message.data(), &header, sizeof header);
        std::memcpy(message.data() + sizeof header, data.bytes.data(), data.bytes.size());
        MPI_Send(message.data(), static_cast<int>(message.size()), MPI_BYTE, 0, kStripTag, MPI_COMM_WORLD);
        return true;
    }
    bool End() override { return true; }

private:
    PictureShape shape;
    std::vector<std::uint8_t> message;
};

// Rank 0: the file, its own strips written in file order between those the other ranks send.
class GatheringSink : public RankSink {
public:
    GatheringSink(const PictureShape& shape, ReplacingFile& file, std::uint32_t rankCount)
        : RankSink({0, rankCount}), shape(shape), file(file), writer(shape, file), stripCount(StripCount(shape)) {}

    bool Begin() override {
        if (!ReserveMessage(buffer, shape)) return false;
        return writer.Begin() || Refuse(file.WriteProblem());
    }
    bool Add(std::uint32_t strip, const StripData& data) override {
        if (!ReceiveUpTo(strip)) return false;
        if (!writer.Add(data)) return Refuse(file.WriteProblem());
        written.store(strip + 1);
        return true;
    }
    bool End() override { return ReceiveUpTo(stripCount) && (writer.End() || Refuse(file.WriteProblem())); }

    // The strips in the file so far, for the progress bar (read on another thread).
    std::uint32_t Written() const { return written.load(); }

private:
    // Writes the other ranks' strips up to (not including) `end`.
    bool ReceiveUpTo(std::uint32_t end) {
        try {
            for (std::uint32_t s = written.load(); s < end; s = written.load()) {
                if (!ReceiveStrip(s)) return false;
                written.store(s + 1);
            }
            return true;
        } catch (const std::bad_alloc&) {
            return Refuse("not enough memory for the strips of a picture");
        }
    }

    // Receives strip `strip` from its rank and writes it.
    bool ReceiveStrip(std::uint32_t strip) {
        const int source = static_cast<int>(strip % Share().processCount);
        MPI_Status status;
        MPI_Probe(source, kStripTag, MPI_COMM_WORLD, &status);
        int length = 0;
        MPI_Get_count(&status, MPI_BYTE, &length);
        buffer.resize(static_cast<std::size_t>(length));
        MPI_Recv(buffer.data(), length, MPI_BYTE, source, kStripTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        StripHeader header{};
        if (buffer.size() < sizeof header) return Refuse("rank " + std::to_string(source) + " sent a broken strip");
        std::memcpy(&header, buffer.data(), sizeof header);
        const std::span<const std::uint8_t> bytes(buffer.data() + sizeof header, buffer.size() - sizeof header);
        if (header.ok == 0) return Refuse("rank " + std::to_string(source) + ": " + std::string(bytes.begin(), bytes.end()));
        return writer.Add({bytes, header.filteredAdler, header.filteredSize}) || Refuse(file.WriteProblem());
    }

    PictureShape shape;
    ReplacingFile& file;
    StripFileWriter writer;
    std::uint32_t stripCount;
    std::vector<std::uint8_t> buffer;
    std::atomic<std::uint32_t> written{0};
};

class MpiDistribution : public RenderDistribution {
public:
    MpiDistribution(int rank, int size) : rank(rank), size(size) {}

    const char* ProgramName() const override { return "quorrals-render-mpi"; }

    std::string WritePicture(const RenderRequest& request, const PictureRows& rows, const std::string& path,
                             RowPool& pool, const std::function<void(std::uint32_t)>& progress) const override {
        if (size == 1) return WriteOwnPicture(request, rows, path, pool, progress);
        const PictureShape shape = PictureShapeOf(request);
        const RowProducer producer = [&](std::uint32_t row, std::uint32_t first, std::uint32_t count, std::uint32_t* words) {
            rows.Compute(row, first, count, words);
        };
        return rank == 0 ? Gather(shape, producer, path, pool, progress) : Send(shape, producer, pool);
    }

    // The plan is made by the first rank of each machine, which moves its arrays into memory that
    // every rank of the machine maps; the others take the rest of it as bytes.
    std::unique_ptr<DeepPlan> PrepareDeep(const RenderRequest& request, std::string& problem) const override {
        MPI_Comm machine = MPI_COMM_NULL;
        MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &machine);
        int machineRank = 0;
        MPI_Comm_rank(machine, &machineRank);
        std::unique_ptr<DeepPlan> plan(new (std::nothrow) DeepPlan);
        std::vector<std::uint8_t> header;
        std::uint64_t sizes[2] = {0, 0};  // of the header and of the arrays; 0 when the plan failed
        if (machineRank == 0) {
            plan = PrepareDeepRender(request, problem);
            if (plan) {
                header = DeepPlanHeader(*plan);
                sizes[0] = header.size();
                sizes[1] = DeepPlanArrayBytes(*plan);
            }
        }
        MPI_Bcast(sizes, 2, MPI_UINT64_T, 0, machine);
        if (sizes[0] == 0 || !plan) {
            if (machineRank != 0 || problem.empty()) problem = "the deep view's plan could not be made";
            MPI_Comm_free(&machine);
            return nullptr;
        }
        header.resize(sizes[0]);
        MPI_Bcast(header.data(), static_cast<int>(sizes[0]), MPI_BYTE, 0, machine);
        void* base = nullptr;
        MPI_Win window = MPI_WIN_NULL;
        // 64 bytes more, for the start of the block to be aligned in every process's mapping.
        const MPI_Aint bytes = machineRank == 0 ? static_cast<MPI_Aint>(sizes[1] + kBlockAlignment) : 0;
        MPI_Win_allocate_shared(bytes, 1, MPI_INFO_NULL, machine, &base, &window);
        // The first rank's stores reach the others' loads through a sync on each side of the barrier.
        MPI_Win_lock_all(MPI_MODE_NOCHECK, window);
        if (machineRank == 0) MoveDeepPlanArrays(*plan, Aligned(base));
        MPI_Win_sync(window);
        MPI_Barrier(machine);
        MPI_Win_sync(window);
        MPI_Win_unlock_all(window);
        if (machineRank != 0) {
            MPI_Aint size = 0;
            int unit = 0;
            MPI_Win_shared_query(window, 0, &size, &unit, &base);
            if (!DeepPlanFromShared(header, Aligned(base), *plan)) {
                problem = "the deep view's plan could not be read";
                plan.reset();
            }
        }
        SharedWindows().push_back(window);
        MPI_Comm_free(&machine);
        return plan;
    }

    bool OwnsFrame(std::uint32_t n) const override { return n % static_cast<std::uint32_t>(size) == Rank(); }
    bool IsLeader() const override { return rank == 0; }
    void WaitForAll() const override { MPI_Barrier(MPI_COMM_WORLD); }
    std::uint32_t SumOverAll(std::uint32_t value) const override {
        std::uint32_t sum = 0;
        MPI_Allreduce(&value, &sum, 1, MPI_UINT32_T, MPI_SUM, MPI_COMM_WORLD);
        return sum;
    }

private:
    std::uint32_t Rank() const { return static_cast<std::uint32_t>(rank); }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(size); }
    // Computes this rank's strips on the pool and sends each to rank 0, or the problem in place
    // of the first that failed.
    std::string Send(const PictureShape& shape, const RowProducer& rows, RowPool& pool) const {
        SendingSink sink(shape, {Rank(), Size()});
        const StreamResult result = StreamPicture(shape, rows, sink, pool, [](std::uint32_t) {}, kProgressTick);
        if (result == StreamResult::Written) return "";
        const std::string problem = result == StreamResult::SinkFailed    ? sink.Problem()
                                    : result == StreamResult::OutOfMemory ? "not enough memory for the strips of a picture"
                                                                          : "cannot compress a strip of the picture";
        SendFailure(problem);
        return problem;
    }

    static void SendFailure(const std::string& problem) {
        std::vector<std::uint8_t> message(sizeof(StripHeader) + problem.size());
        const StripHeader header{0, 1, 0};
        std::memcpy(message.data(), &header, sizeof header);
        std::memcpy(message.data() + sizeof header, problem.data(), problem.size());
        MPI_Send(message.data(), static_cast<int>(message.size()), MPI_BYTE, 0, kStripTag, MPI_COMM_WORLD);
    }

    // Rank 0: the stream of a process alone, into a sink that takes the other ranks' strips too.
    std::string Gather(const PictureShape& shape, const RowProducer& rows, const std::string& path, RowPool& pool,
                       const std::function<void(std::uint32_t)>& progress) const {
        ReplacingFile file;
        if (std::string problem = file.Create(path); !problem.empty()) return problem;
        GatheringSink sink(shape, file, Size());
        const StreamResult result = StreamPicture(
            shape, rows, sink, pool, [&](std::uint32_t) { progress(sink.Written()); }, kProgressTick);
        if (std::string problem = PictureStreamProblem(result, sink.Problem(), path); !problem.empty()) return problem;
        progress(StripCount(shape));
        // Ranks that outlived their launcher (killed, the job ended for the user) finish their
        // picture, but do not put it in place.
        if (LauncherGone()) return "the MPI job was ended before '" + path + "' was complete; the old file is kept";
        return file.Commit();
    }

    int rank;
    int size;
};

}  // namespace

}  // namespace quorrals

int main(int argc, char** argv) {
    using namespace quorrals;
    launcher = getppid();
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_SERIALIZED, &provided);
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    // Strips are sent from whichever pool thread hands them on, one at a time.
    if (provided < MPI_THREAD_SERIALIZED) {
        if (rank == 0) std::fputs("quorrals-render: this MPI library cannot be called from worker threads\n", stderr);
        MPI_Finalize();
        return kExitFailure;
    }
    int code = kExitFailure;
    try {
        code = RunRenderProgram(argc, argv, MpiDistribution(rank, size));
    } catch (const std::bad_alloc&) {
        std::fputs("quorrals-render: not enough memory\n", stderr);
    }
    // A failed rank may leave others waiting for strips or frames: end them all. A bad command line
    // is the same on every rank, so each of them ends by itself.
    if (code == kExitFailure && size > 1) MPI_Abort(MPI_COMM_WORLD, code);
    for (MPI_Win& window : SharedWindows()) MPI_Win_free(&window);
    MPI_Finalize();
    return code;
}

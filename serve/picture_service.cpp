// Every call into the engine and the renderer that the server makes. The renderer's own parser
// turns the query (already checked, numbers only) into its request, so that the server's picture of
// a view is the file quorrals-render writes of it.
#include "serve/picture_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include "engine/deep/deep_pixel.h"
#include "engine/escape.h"
#include "engine/mapping.h"
#include "engine/parallel/row_pool.h"
#include "picture/picture_rows.h"
#include "picture/picture_stream.h"
#include "renderer/deep_render.h"
#include "renderer/render_options.h"
#include "renderer/stored_options.h"

namespace quorrals {

namespace {

constexpr auto kProgressTick = std::chrono::milliseconds(100);
// Pixels of a row computed between two looks at whether to stop.
constexpr std::uint32_t kStopPiece = 256;

// The renderer's reading of the query, as if typed after its name with -o NAME.png: the name only
// sets the format, and is never opened.
ParsedCommandLine ParseQuery(const ViewQuery& query) {
    std::vector<std::string> arguments = RendererArguments(query);
    arguments.insert(arguments.begin(), "quorrals-render");
    arguments.insert(arguments.end(), {"-o", "picture.png"});
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
    return ParseCommandLine(static_cast<int>(pointers.size()), pointers.data());
}

// The file in memory; refuses every write once told to stop, which ends the stream.
class MemoryFile : public ByteSink {
public:
    explicit MemoryFile(const std::atomic<bool>& stopped) : stopped(stopped) {}
    bool Write(std::span<const std::uint8_t> part) override {
        if (stopped.load(std::memory_order_relaxed)) return false;
        try {
            bytes.append(reinterpret_cast<const char*>(part.data()), part.size());
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    std::string bytes;

private:
    const std::atomic<bool>& stopped;
};

std::string ProblemOf(StreamResult result) {
    switch (result) {
        case StreamResult::Written:
            return "";
        case StreamResult::OutOfMemory:
            return "not enough memory for the picture";
        case StreamResult::EncoderFailed:
            return "cannot compress the picture";
        case StreamResult::SinkFailed:
            break;
    }
    return "not enough memory for the picture";
}

}  // namespace

struct PictureService::Impl {
    unsigned threads;
    std::mutex mutex;
    // Pools not in use: one run at a time each, so a picture borrows one.
    std::vector<std::unique_ptr<RowPool>> idle;
    // The plan of the last deep view probed, which the pointer's next probes of it share.
    std::string planKey;
    std::shared_ptr<const DeepPlan> plan;

    std::unique_ptr<RowPool> TakePool() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!idle.empty()) {
                std::unique_ptr<RowPool> pool = std::move(idle.back());
                idle.pop_back();
                return pool;
            }
        }
        return std::make_unique<RowPool>(threads);
    }
    void GivePool(std::unique_ptr<RowPool> pool) {
        std::lock_guard<std::mutex> lock(mutex);
        idle.push_back(std::move(pool));
    }
    std::shared_ptr<const DeepPlan> PlanOf(const RenderRequest& request, const std::string& key, std::string& problem) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (plan && planKey == key) return plan;
        }
        std::shared_ptr<const DeepPlan> made(PrepareDeepRender(request, problem));
        if (!made) return nullptr;
        std::lock_guard<std::mutex> lock(mutex);
        planKey = key;
        plan = made;
        return made;
    }
};

PictureService::PictureService(unsigned threads) : impl(std::make_unique<Impl>()) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // With one thread the calling thread does the work alone.
    impl->threads = threads > 1 ? threads : 0;
}

PictureService::~PictureService() = default;

std::string PictureService::Check(const ViewQuery& query) const { return ParseQuery(query).problem; }

ServiceAnswer PictureService::Render(const ViewQuery& query, const StopCheck& stop, const ProgressReport& progress) {
    const ParsedCommandLine parsed = ParseQuery(query);
    if (!parsed.problem.empty()) return {ServiceOutcome::BadRequest, parsed.problem, {}};
    const RenderRequest& request = parsed.request;
    std::string problem;
    const std::unique_ptr<DeepPlan> deep = request.deep ? PrepareDeepRender(request, problem) : nullptr;
    if (request.deep && !deep) return {ServiceOutcome::Failed, problem, {}};
    if (stop()) return {ServiceOutcome::Stopped, "", {}};
    const PictureRows rows(request.picture, request.samples, deep.get());
    const PictureShape shape = PictureShapeOf(request);
    const std::uint32_t total = StripCount(shape);
    std::atomic<bool> stopped{false};
    MemoryFile file(stopped);
    // A row is computed in pieces, with a look at stop() before each, so that a picture of much
    // detail stops soon too. Pixels asked for after the stop are left black: the stream is about to
    // end without them.
    const RowProducer producer = [&](std::uint32_t row, std::uint32_t first, std::uint32_t count,
                                     std::uint32_t* words) {
        for (std::uint32_t done = 0; done < count; done += kStopPiece) {
            const std::uint32_t piece = std::min(kStopPiece, count - done);
            if (!stopped.load(std::memory_order_relaxed) && stop()) stopped.store(true, std::memory_order_relaxed);
            if (stopped.load(std::memory_order_relaxed)) {
                std::fill(words + done, words + count, 0u);
                return;
            }
            rows.Compute(row, first + done, piece, words + done);
        }
    };
    std::unique_ptr<RowPool> pool = impl->TakePool();
    const StreamResult result = StreamPicture(
        shape, producer, file, *pool, [&](std::uint32_t done) { progress(done, total); }, kProgressTick);
    impl->GivePool(std::move(pool));
    if (stopped.load()) return {ServiceOutcome::Stopped, "", {}};
    if (result != StreamResult::Written) return {ServiceOutcome::Failed, ProblemOf(result), {}};
    progress(total, total);
    return {ServiceOutcome::Done, "", std::move(file.bytes)};
}

ServiceAnswer PictureService::Probe(const ViewQuery& query) {
    ViewQuery one = query;
    one.samples = 1;
    const ParsedCommandLine parsed = ParseQuery(one);
    if (!parsed.problem.empty()) return {ServiceOutcome::BadRequest, parsed.problem, {}};
    const RenderRequest& request = parsed.request;
    // Pixel (k, j) of the picture, row 0 at the bottom.
    const std::uint32_t k = query.pixelX;
    const std::uint32_t j = request.picture.height - 1 - query.pixelY;
    EscapeResult escape{};
    if (request.deep) {
        std::string problem;
        std::string key;
        for (const std::string& argument : RendererArguments(one)) key += argument + " ";
        const std::shared_ptr<const DeepPlan> plan = impl->PlanOf(request, key, problem);
        if (!plan) return {ServiceOutcome::Failed, problem, {}};
        escape = IterateDeepPixel(*plan, k, j);
    } else {
        const ImageMapping mapping(request.picture.bounds, request.picture.width, request.picture.height);
        escape = IterateEscape(request.picture.escape, mapping.X(k), mapping.Y(j));
    }
    std::string json = "{\"count\":" + std::to_string(escape.count) + ",\"detail\":" +
                       std::to_string(request.picture.escape.detail) + ",\"deep\":" + (request.deep ? "true" : "false") + "}";
    return {ServiceOutcome::Done, "", std::move(json)};
}

}  // namespace quorrals

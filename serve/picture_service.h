// The server's one seam to the engine and the renderer: the picture and the probe of a query,
// made exactly as quorrals-render makes them. Nothing else in serve/ includes an engine header, so
// that a change of the engine's types is taken up in picture_service.cpp alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "serve/view_query.h"

namespace quorrals {

enum class ServiceOutcome { Done, BadRequest, Stopped, Failed };

struct ServiceAnswer {
    ServiceOutcome outcome = ServiceOutcome::Failed;
    // One line on what went wrong, or empty.
    std::string problem;
    // The PNG file, or the probe's JSON.
    std::string body;
};

// Whether the work is to stop; called from the render threads, between rows.
using StopCheck = std::function<bool()>;
// Strips done of all strips; called on the rendering request's thread.
using ProgressReport = std::function<void(std::uint32_t done, std::uint32_t total)>;

class PictureService {
public:
    // threads: of each picture (0: one per processor).
    explicit PictureService(unsigned threads);
    ~PictureService();
    PictureService(const PictureService&) = delete;
    PictureService& operator=(const PictureService&) = delete;

    // What the renderer's own reading of the query's command line says is wrong, or empty.
    std::string Check(const ViewQuery& query) const;
    // The PNG that quorrals-render makes of the query's view, byte for byte; Stopped once stop()
    // said so. Several may run at once, each on a pool of threads of its own.
    ServiceAnswer Render(const ViewQuery& query, const StopCheck& stop, const ProgressReport& progress);
    // The iteration count of the query's pixel, as {"count":N,"detail":D,"deep":false}.
    ServiceAnswer Probe(const ViewQuery& query);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace quorrals

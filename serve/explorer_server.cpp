/*
 * Answers the explorer's HTTP requests on httplib's threads, leaving pictures and probes to
 * PictureService. A picture request is parsed and checked, raises its page's latest number, takes
 * a ticket for its client address, waits for a job slot and renders; the outcome then becomes a
 * status code. The same stop condition, superseded or past the deadline, serves both the wait and
 * the rendering. Handlers run at the same time, so what they share sits behind mutexes or in
 * atomics. Bind has to succeed before Run, which blocks until Stop.
 */
#include "serve/explorer_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "serve/picture_service.h"
#include "serve/view_query.h"
#include "serve/web_assets.h"

namespace quorrals {

namespace {

using Clock = std::chrono::steady_clock;

// A picture of the page gives up after this long, a poster after the second.
constexpr auto kViewTime = std::chrono::seconds(120);
constexpr auto kPosterTime = std::chrono::minutes(30);
// Requests waiting for a turn beyond these are turned away (503).
constexpr unsigned kMaxWaiting = 32;
// Pages remembered; those no request holds are forgotten beyond that.
constexpr std::size_t kMaxPages = 1024;
// Only text for the answer of /command: nothing here runs this path.
constexpr const char* kRendererPath = "build/native/bin/quorrals-render";

// The values index PageState::latest, so they must stay 0 and 1.
enum Channel { kViewChannel = 0, kPosterChannel = 1 };

// What the server knows of one page: its latest request numbers and its poster's progress.
struct PageState {
    // One number per channel, so that a new view does not stop the page's poster, nor a poster its
    // view.
    std::atomic<std::uint64_t> latest[2] = {0, 0};
    std::atomic<std::uint32_t> done{0};
    std::atomic<std::uint32_t> total{0};
};

class PageRegistry {
public:
    // Returns the page's state, making a zeroed one for an unknown name. The shared pointer keeps
    // the state alive for the request.
    std::shared_ptr<PageState> Find(const std::string& name) {
        std::lock_guard<std::mutex> lock(mutex);
        auto found = pages.find(name);
        if (found != pages.end()) return found->second;
        if (pages.size() >= kMaxPages) {
            // A use count of 1 means that the map alone holds the state. New copies are handed out
            // under this mutex, so no request can pick it up before it is erased. If requests hold
            // all the pages, nothing goes and the map grows past kMaxPages. A forgotten page that
            // returns starts again from number 0.
            for (auto it = pages.begin(); it != pages.end();) it = it->second.use_count() == 1 ? pages.erase(it) : ++it;
        }
        return pages[name] = std::make_shared<PageState>();
    }

private:
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<PageState>> pages;
};

// The requests each client address has in hand.
class ClientCounts {
public:
    explicit ClientCounts(unsigned limit) : limit(limit) {}
    // False leaves the count as it was, so a refused request must not call Leave.
    bool Enter(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex);
        unsigned& count = counts[address];
        if (count >= limit) return false;
        ++count;
        return true;
    }
    void Leave(const std::string& address) {
        std::lock_guard<std::mutex> lock(mutex);
        // Erasing at zero keeps the map to addresses with requests in hand, rather than each
        // address ever seen.
        if (--counts[address] == 0) counts.erase(address);
    }

private:
    unsigned limit;
    std::mutex mutex;
    std::map<std::string, unsigned> counts;
};

// Holds one place in ClientCounts for the length of a scope, so that each early return of a
// handler gives it back. A ticket that was refused gives nothing back.
class ClientTicket {
public:
    // Enter gets this->address because the parameter has been moved from by then. This relies on
    // address being declared before entered, as members are initialized in that order.
    ClientTicket(ClientCounts& counts, std::string address)
        : counts(counts), address(std::move(address)), entered(counts.Enter(this->address)) {}
    ~ClientTicket() {
        if (entered) counts.Leave(address);
    }
    explicit operator bool() const { return entered; }

private:
    ClientCounts& counts;
    std::string address;
    bool entered;
};

// The pictures made at once; the others wait their turn, a bounded number of them.
class JobSlots {
public:
    enum class Turn { Got, Busy, Stopped };
    explicit JobSlots(unsigned count) : free(count) {}
    // Each Got must be matched by one Give; Busy and Stopped hold no slot. stop runs with the
    // mutex held, so it must be quick and must not call back into JobSlots.
    Turn Take(const StopCheck& stop) {
        std::unique_lock<std::mutex> lock(mutex);
        // Applies only when no slot is free: with all slots taken and 32 requests waiting, the
        // next is Busy at once.
        if (free == 0 && waiting >= kMaxWaiting) return Turn::Busy;
        ++waiting;
        // Woken by a slot given back, and now and then to see whether the request was superseded.
        while (free == 0) {
            // Reached only while no slot is free, so a waiter woken by Give takes the slot even if
            // it was superseded meanwhile, and the wake-up is not lost on a request that leaves.
            if (stop()) {
                --waiting;
                return Turn::Stopped;
            }
            given.wait_for(lock, std::chrono::milliseconds(50));
        }
        --waiting;
        --free;
        return Turn::Got;
    }
    void Give() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++free;
        }
        // Notified after the lock is released, so that the woken thread does not run straight into
        // a held mutex.
        given.notify_one();
    }

private:
    std::mutex mutex;
    std::condition_variable given;
    unsigned free;
    unsigned waiting = 0;
};

void Refuse(httplib::Response& res, int status, const std::string& problem) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    res.set_content(problem + "\n", "text/plain; charset=utf-8");
}

// The raw text after the first '?', empty if there is none: "/probe?x=1" gives "x=1". The view
// points into req.target and must not outlive the request.
std::string_view QueryOf(const httplib::Request& req) {
    const std::string_view target = req.target;
    const std::size_t mark = target.find('?');
    return mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1);
}

// Raises latest to value and never lowers it, whatever order requests arrive in: with latest 7, a
// value of 5 changes nothing. A failed exchange reloads seen, so the loop ends once value is
// stored or a number at least as high is there.
void RaiseTo(std::atomic<std::uint64_t>& latest, std::uint64_t value) {
    std::uint64_t seen = latest.load();
    while (seen < value && !latest.compare_exchange_weak(seen, value)) {
    }
}

}  // namespace

struct ExplorerServer::Impl {
    explicit Impl(const ServeOptions& options)
        : options(options), service(options.threads), slots(options.jobs), clients(options.perClient) {}

    ServeOptions options;
    httplib::Server server;
    PictureService service;
    JobSlots slots;
    ClientCounts clients;
    PageRegistry pages;

    void AnswerPicture(const httplib::Request& req, httplib::Response& res, Channel channel);
    void AnswerProbe(const httplib::Request& req, httplib::Response& res);
    void AnswerCommand(const httplib::Request& req, httplib::Response& res);
    void AnswerProgress(const httplib::Request& req, httplib::Response& res);
    void AnswerAsset(const httplib::Request& req, httplib::Response& res);
    void Route();
};

void ExplorerServer::Impl::AnswerPicture(const httplib::Request& req, httplib::Response& res, Channel channel) {
    const ParsedQuery parsed = ParseViewQuery(QueryOf(req), channel == kViewChannel ? kViewLimits : kPosterLimits);
    if (!parsed.problem.empty()) return Refuse(res, 400, parsed.problem);
    const ViewQuery& query = parsed.query;
    if (query.hasPixel) return Refuse(res, 400, "x and y belong to /probe");
    if (std::string problem = service.Check(query); !problem.empty()) return Refuse(res, 400, problem);
    // Even a request turned away supersedes the page's earlier ones: the page has moved on.
    const std::shared_ptr<PageState> page = query.page.empty() ? nullptr : pages.Find(query.page);
    if (page) RaiseTo(page->latest[channel], query.sequence);
    ClientTicket ticket(clients, req.remote_addr);
    if (!ticket) return Refuse(res, 429, "too many requests at once from this address");
    // Set before the wait for a slot, so time spent waiting counts against the picture.
    const Clock::time_point deadline = Clock::now() + (channel == kViewChannel ? kViewTime : kPosterTime);
    // Strictly greater: a request with the same number does not supersede this one, and one
    // without a page is never superseded.
    const StopCheck superseded = [&] { return page && page->latest[channel].load() > query.sequence; };
    const StopCheck stop = [&] { return superseded() || Clock::now() > deadline; };
    const JobSlots::Turn turn = slots.Take(stop);
    if (turn == JobSlots::Turn::Busy) return Refuse(res, 503, "the server is busy: try again in a moment");
    ServiceAnswer answer;
    if (turn == JobSlots::Turn::Got) {
        const bool poster = page && channel == kPosterChannel;
        if (poster) {
            // Clears the counts an earlier poster of the page left, since both write to the same
            // PageState.
            page->done = 0;
            page->total = 0;
        }
        answer = service.Render(query, stop, [&](std::uint32_t done, std::uint32_t total) {
            // Once superseded, this poster leaves the counters to the newer one.
            if (!poster || superseded()) return;
            page->done = done;
            page->total = total;
        });
        slots.Give();
    } else {
        // Stopped while waiting: treated below like a rendering that was stopped.
        answer.outcome = ServiceOutcome::Stopped;
    }
    switch (answer.outcome) {
        case ServiceOutcome::Done:
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::move(answer.body), "image/png");
            return;
        case ServiceOutcome::BadRequest:
            return Refuse(res, 400, answer.problem);
        case ServiceOutcome::Stopped:
            // Stopped does not say why, so the page's number is looked at again: a newer request
            // gives 409, otherwise the deadline had passed.
            if (superseded()) return Refuse(res, 409, "superseded by a newer request of the page");
            return Refuse(res, 503, "the picture took too long");
        case ServiceOutcome::Failed:
            return Refuse(res, 503, answer.problem);
    }
}

// A probe counts against the address's limit but takes no job slot, so it does not wait behind
// pictures. It leaves the page's numbers alone and supersedes nothing.
void ExplorerServer::Impl::AnswerProbe(const httplib::Request& req, httplib::Response& res) {
    const ParsedQuery parsed = ParseViewQuery(QueryOf(req), kViewLimits);
    if (!parsed.problem.empty()) return Refuse(res, 400, parsed.problem);
    if (!parsed.query.hasPixel) return Refuse(res, 400, "x and y: give the pixel to probe");
    ClientTicket ticket(clients, req.remote_addr);
    if (!ticket) return Refuse(res, 429, "too many requests at once from this address");
    ServiceAnswer answer = service.Probe(parsed.query);
    if (answer.outcome != ServiceOutcome::Done) {
        return Refuse(res, answer.outcome == ServiceOutcome::BadRequest ? 400 : 503, answer.problem);
    }
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(answer.body), "application/json");
}

void ExplorerServer::Impl::AnswerCommand(const httplib::Request& req, httplib::Response& res) {
    // The wider poster limits, so that the command can be had for posters as well as views.
    const ParsedQuery parsed = ParseViewQuery(QueryOf(req), kPosterLimits);
    if (!parsed.problem.empty()) return Refuse(res, 400, parsed.problem);
    if (std::string problem = service.Check(parsed.query); !problem.empty()) return Refuse(res, 400, problem);
    res.set_header("Cache-Control", "no-store");
    res.set_content(RendererCommandLine(parsed.query, kRendererPath, "quorrals.png") + "\n",
                    "text/plain; charset=utf-8");
}

// A page not seen before, or whose poster has not reported yet, gives a total of 0, which a reader
// must not divide by.
void ExplorerServer::Impl::AnswerProgress(const httplib::Request& req, httplib::Response& res) {
    const ParsedQuery parsed = ParseViewQuery(QueryOf(req), kPosterLimits);
    if (!parsed.problem.empty()) return Refuse(res, 400, parsed.problem);
    if (parsed.query.page.empty()) return Refuse(res, 400, "p: give the page whose poster to follow");
    const std::shared_ptr<PageState> page = pages.Find(parsed.query.page);
    res.set_header("Cache-Control", "no-store");
    res.set_content("{\"done\":" + std::to_string(page->done.load()) + ",\"total\":" +
                        std::to_string(page->total.load()) + "}",
                    "application/json");
}

void ExplorerServer::Impl::AnswerAsset(const httplib::Request& req, httplib::Response& res) {
    const WebAsset* asset = FindWebAsset(req.path);
    if (asset == nullptr) return Refuse(res, 404, "no such page");
    // The browser may keep a copy but must ask again before using it, unlike the no-store of the
    // other answers.
    res.set_header("Cache-Control", "no-cache");
    res.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self' blob:");
    res.set_content(reinterpret_cast<const char*>(asset->data), asset->size, std::string(asset->type).c_str());
}

void ExplorerServer::Impl::Route() {
    using httplib::Request;
    using httplib::Response;
    server.Get("/picture.png", [this](const Request& q, Response& r) { AnswerPicture(q, r, kViewChannel); });
    server.Get("/poster.png", [this](const Request& q, Response& r) { AnswerPicture(q, r, kPosterChannel); });
    server.Get("/probe", [this](const Request& q, Response& r) { AnswerProbe(q, r); });
    server.Get("/command", [this](const Request& q, Response& r) { AnswerCommand(q, r); });
    server.Get("/progress", [this](const Request& q, Response& r) { AnswerProgress(q, r); });
    // Matches any path, and httplib takes the first pattern that fits, so it has to be registered
    // last.
    server.Get("/.*", [this](const Request& q, Response& r) { AnswerAsset(q, r); });
}

ExplorerServer::ExplorerServer(const ServeOptions& options) : impl(std::make_unique<Impl>(options)) {
    httplib::Server& server = impl->server;
    // Each connection holds a thread while it is open; requests beyond the slots wait in JobSlots.
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    // A client that stalls while sending its request or taking the answer is dropped.
    server.set_read_timeout(10);
    server.set_write_timeout(60);
    server.set_keep_alive_timeout(5);
    // The routes are GET requests that carry their input in the query, so a body has no use here.
    server.set_payload_max_length(4096);
    impl->Route();
}

// Defined here, where Impl is complete, as the unique_ptr needs to delete it.
ExplorerServer::~ExplorerServer() = default;

int ExplorerServer::Bind() {
    httplib::Server& server = impl->server;
    // Port 0 lets the system choose, so the caller learns the port from the result alone;
    // options.port stays 0.
    if (impl->options.port == 0) return server.bind_to_any_port(impl->options.host);
    return server.bind_to_port(impl->options.host, impl->options.port) ? impl->options.port : -1;
}

// Listens on the socket Bind opened and returns after Stop, which therefore has to come from
// another thread.
void ExplorerServer::Run() { impl->server.listen_after_bind(); }

void ExplorerServer::Stop() { impl->server.stop(); }

}  // namespace quorrals

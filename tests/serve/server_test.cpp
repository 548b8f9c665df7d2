// quorrals-serve over the loopback, through a real HTTP client: its pictures are quorrals-render's
// files, bad requests are answered with what is wrong, superseded work stops, and many clients are
// served at once.
#include "serve/explorer_server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "serve/view_query.h"

namespace quorrals {

namespace {

namespace fs = std::filesystem;

// Shallow and deep views, a Julia set and samples: the parameters of picture.png or poster.png.
const char* const kViews[] = {
    "c=-0.75,0.1&r=0.5&s=300x200&d=300",
    "c=0,0&r=1.5&s=240x160&d=500&j=-0.8,0.156&n=2",
    "c=0,1&r=1e-100&s=200x150&d=3000",
    "c=-1.25066,0.02012&r=1e-100&s=160x120&d=2000&j=-0.12,0.75",
};

// A view whose full picture would take an hour: the neck between the cardioid and the disc to its
// left, where points escape or settle only after millions of steps and no cycle is met early.
constexpr const char* kSlowView = "c=-0.75,0&r=1e-6&s=2048x2048&d=16000000";

class ServerTest : public testing::Test {
protected:
    void SetUp() override {
        ServeOptions options;
        options.port = 0;
        options.threads = 4;
        options.perClient = PerClient();
        server = std::make_unique<ExplorerServer>(options);
        port = server->Bind();
        ASSERT_GT(port, 0);
        thread = std::thread([this] { server->Run(); });
        fs::create_directories(QUORRALS_SERVE_SCRATCH);
    }
    void TearDown() override {
        server->Stop();
        thread.join();
    }
    virtual unsigned PerClient() const { return 8; }

    httplib::Result Get(const std::string& target) {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(std::chrono::seconds(300));
        return client.Get(target.c_str());
    }

    // The file quorrals-render makes of the same query's view.
    static std::string RendererFile(const std::string& query, const std::string& name) {
        const ParsedQuery parsed = ParseViewQuery(query, kPosterLimits);
        EXPECT_EQ(parsed.problem, "");
        const std::string path = std::string(QUORRALS_SERVE_SCRATCH) + "/" + name + ".png";
        const std::string command = RendererCommandLine(parsed.query, QUORRALS_RENDER, path);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    // Whether the page's poster got under way (its progress has a total) within a minute.
    bool WaitForPoster(const std::string& page) {
        for (int tries = 0; tries < 3000; ++tries) {
            const httplib::Result progress = Get("/progress?p=" + page);
            if (progress && progress->body.find("\"total\":0") == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::unique_ptr<ExplorerServer> server;
    int port = 0;
    std::thread thread;
};

TEST_F(ServerTest, PicturesAreTheRenderersFilesByteForByte) {
    int n = 0;
    for (const char* view : kViews) {
        const std::string expected = RendererFile(view, "view" + std::to_string(n++));
        ASSERT_GT(expected.size(), 100u);
        for (const char* endpoint : {"/picture.png?", "/poster.png?"}) {
            const httplib::Result result = Get(endpoint + std::string(view));
            ASSERT_TRUE(result) << view;
            EXPECT_EQ(result->status, 200) << view << ": " << result->body;
            EXPECT_EQ(result->get_header_value("Content-Type"), "image/png");
            EXPECT_TRUE(result->body == expected) << endpoint << view;
        }
    }
}

TEST_F(ServerTest, ThePageAndItsScriptsComeFromTheProgram) {
    const httplib::Result page = Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<canvas id=\"picture\""), std::string::npos);
    const httplib::Result script = Get("/decimal.mjs");
    ASSERT_TRUE(script);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    for (const char* target : {"/etc/passwd", "/../CMakeLists.txt", "/web/app.js", "/index.html/", "/%2e%2e/x"}) {
        const httplib::Result missing = Get(target);
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << target;
    }
}

TEST_F(ServerTest, BadRequestsAreAnsweredWithWhatIsWrong) {
    const struct {
        const char* target;
        int status;
        const char* body;
    } cases[] = {
        {"/picture.png?s=5000x10", 400, "s: expected WxH with each from 1 to 4096, got '5000x10'\n"},
        {"/picture.png?n=5", 400, "n: expected samples from 1 to 4, got '5'\n"},
        {"/poster.png?s=20000x10", 400, "s: expected WxH with each from 1 to 16384, got '20000x10'\n"},
        {"/picture.png?c=0,1&r=1e-1400", 400,
         "--radius: '1e-1400' is deeper than the deep mode reaches (radius / height at least about 1e-1324)\n"},
        {"/picture.png?c=1e30,0", 400, "--center: each part must lie within 2^62 (about 4.6e18), got '1e30,0'\n"},
        {"/picture.png?file=/tmp/x", 400, "unknown parameter 'file'\n"},
        {"/picture.png?x=1&y=1", 400, "x and y belong to /probe\n"},
        {"/probe?c=0,0", 400, "x and y: give the pixel to probe\n"},
        {"/progress", 400, "p: give the page whose poster to follow\n"},
        {"/command?d=x", 400, "d: expected a detail from 0 to 16777216, got 'x'\n"},
    };
    for (const auto& c : cases) {
        const httplib::Result result = Get(c.target);
        ASSERT_TRUE(result) << c.target;
        EXPECT_EQ(result->status, c.status) << c.target;
        EXPECT_EQ(result->body, c.body) << c.target;
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    }
}

TEST_F(ServerTest, ProbeAndCommandDescribeTheView) {
    // The probe counts the pixel's iterations as the picture does: inside at the centre of a deep view
    // of the cardioid, and beside the set a few.
    const httplib::Result inside = Get("/probe?c=-0.1,0&r=1e-90&s=60x40&d=700&x=30&y=19");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->body, "{\"count\":700,\"detail\":700,\"deep\":true}");
    const httplib::Result outside = Get("/probe?c=1,1&r=0.01&s=60x40&d=700&x=0&y=0");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->body, "{\"count\":1,\"detail\":700,\"deep\":false}");
    const httplib::Result command = Get("/command?c=0,1&r=1e-100&s=6000x4000&n=3&d=5000");
    ASSERT_TRUE(command);
    EXPECT_EQ(command->body,
              "build/native/bin/quorrals-render --center 0,1 --radius 1e-100 --size 6000x4000 --detail 5000 --samples 3 "
              "-o quorrals.png\n");
}

TEST_F(ServerTest, ANewerRequestOfThePageStopsTheOlderOnesWork) {
    // A poster shows when it is under way: its progress has a total once its strips are started.
    std::thread slowPoster([&] {
        const httplib::Result result = Get(std::string("/poster.png?") + kSlowView + "&p=P&q=1");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 409);
        EXPECT_EQ(result->body, "superseded by a newer request of the page\n");
    });
    std::thread slowView([&] {
        const httplib::Result result = Get(std::string("/picture.png?") + kSlowView + "&p=P&q=7");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 409);
    });
    ASSERT_TRUE(WaitForPoster("P"));
    const httplib::Result poster = Get("/poster.png?s=30x20&p=P&q=2");
    const httplib::Result view = Get("/picture.png?s=30x20&p=P&q=8");
    slowPoster.join();
    slowView.join();
    ASSERT_TRUE(poster);
    ASSERT_TRUE(view);
    EXPECT_EQ(poster->status, 200);
    EXPECT_EQ(view->status, 200);
    // A request older than the page's latest never starts.
    const httplib::Result late = Get(std::string("/picture.png?") + kSlowView + "&p=P&q=3");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 409);
}

TEST_F(ServerTest, ManyClientsAtOnceEachGetTheirPicture) {
    constexpr int kClients = 8;
    std::vector<std::string> queries;
    std::vector<std::string> expected;
    for (int i = 0; i < kClients; ++i) {
        queries.push_back(std::string(kViews[i % 4]) + "&p=client" + std::to_string(i) + "&q=1");
        if (i < 4) expected.push_back(RendererFile(queries.back(), "client" + std::to_string(i)));
    }
    std::vector<std::string> answers(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            const httplib::Result result = Get("/picture.png?" + queries[i]);
            if (result && result->status == 200) answers[i] = result->body;
        });
    }
    for (std::thread& client : clients) client.join();
    for (int i = 0; i < kClients; ++i) EXPECT_TRUE(answers[i] == expected[i % 4]) << queries[i];
}

class OneClientLimitTest : public ServerTest {
protected:
    unsigned PerClient() const override { return 1; }
};

TEST_F(OneClientLimitTest, AClientBeyondItsShareIsToldToWait) {
    std::thread slow([&] {
        const httplib::Result result = Get(std::string("/poster.png?") + kSlowView + "&p=L&q=1");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 409);
    });
    // Once the poster is under way it holds the client's one place.
    ASSERT_TRUE(WaitForPoster("L"));
    const httplib::Result refused = Get("/picture.png?s=30x20&p=other&q=1");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 429);
    EXPECT_EQ(refused->body, "too many requests at once from this address\n");
    // A refused request of the page still supersedes the slow poster, which frees the place.
    Get("/poster.png?s=30x20&p=L&q=2");
    slow.join();
    const httplib::Result after = Get("/picture.png?s=30x20&p=L&q=3");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200);
}

}  // namespace

}  // namespace quorrals

// Black-box tests of quorrals-render: the shipped program is run with a command line, and its exit
// code, its output and the files it leaves are checked.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/image.h"
#include "engine/settings.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class RenderTool : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        root = fs::path(QUORRALS_E2E_SCRATCH) / info->name();
        fs::remove_all(root);
        work = root / "work";
        fs::create_directories(work);
    }

    // Runs the tool in the work folder; its output goes beside that folder.
    Outcome Run(const std::vector<std::string>& args, const std::string& wrapper = "") {
        std::string command = ShellQuoted(QUORRALS_RENDER);
        for (const std::string& arg : args) {
            command += ' ';
            command += ShellQuoted(arg);
        }
        if (!wrapper.empty()) command = wrapper + " " + ShellQuoted(command) + " /dev/null";
        std::string line = "cd ";
        line += ShellQuoted(work.string());
        line += " && " + command;
        line += " </dev/null >" + ShellQuoted((root / "out.txt").string());
        line += " 2>" + ShellQuoted((root / "err.txt").string());
        int status = std::system(line.c_str());
        int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return {exitCode, ReadText(root / "out.txt"), ReadText(root / "err.txt")};
    }

    std::vector<std::string> FilesInWork() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(work)) {
            names.push_back(fs::relative(entry.path(), work).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path root;
    fs::path work;
};

// The words the engine computes for a picture, in display order.
std::vector<std::uint32_t> EngineWords(ExplorerSettings settings) {
    settings.engine = RenderEngine::Gdi;
    std::vector<std::uint32_t> words(std::size_t{settings.width} * settings.height);
    ComputeImage(settings, {words.data(), settings.width, settings.height});
    return words;
}

TEST_F(RenderTool, BadCommandLinesChangeNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-o", "keep.bmp", "--probe", "1,1"},
        {"-o", "keep.bmp", "--bogus"},
        {"-o", "keep.bmp", "--view", "-2,1,-1"},
        {"-o", "keep.bmp", "--view", "1,1,-1,1"},
        {"-o", "keep.bmp", "--view", "-2,1,1,-1"},
        {"-o", "keep.bmp", "--view", "-2,1,-1,1e999"},
        {"-o", "keep.bmp", "--size", "0x400"},
        {"-o", "keep.bmp", "--size", "600x65536"},
        {"-o", "keep.bmp", "--size", "65535x65535"},
        {"-o", "keep.bmp", "--detail", "4294967296"},
        {"-o", "keep.bmp", "--detail", "12abc"},
        {"-o", "keep.bmp", "--constant", "1"},
        {"-o", "keep.bmp", "--threads", "0"},
        {"-o", "keep.bmp", "--detail"},
        {"-o", "keep.txt"},
        {"-o", "new.jpg"},
        {"--probe", "600,0"},
        {"--probe", "x,y"},
        {"-o"},
    };
    const std::string kept = "an earlier picture";
    std::ofstream(work / "keep.bmp") << kept;
    std::ofstream(work / "keep.txt") << kept;
    for (const std::vector<std::string>& args : cases) {
        std::string line;
        for (const std::string& a : args) line += " [" + a + "]";
        Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 2) << line;
        EXPECT_EQ(outcome.err.rfind("quorrals-render: ", 0), 0u) << line << ": " << outcome.err;
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << line << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << line;
        EXPECT_EQ(FilesInWork(), (std::vector<std::string>{"keep.bmp", "keep.txt"})) << line;
        EXPECT_EQ(ReadText(work / "keep.bmp"), kept) << line;
    }
}

TEST_F(RenderTool, UnwritablePathFailsWithoutPartialFile) {
    fs::create_directory(work / "taken.bmp");
    for (const char* path : {"missing/x.bmp", "taken.bmp", "missing/x.png"}) {
        Outcome outcome = Run({"--size", "20x10", "-o", path});
        EXPECT_EQ(outcome.exitCode, 1) << path;
        EXPECT_EQ(outcome.err.rfind("quorrals-render: ", 0), 0u) << path << ": " << outcome.err;
        EXPECT_EQ(FilesInWork(), std::vector<std::string>{"taken.bmp"}) << path;
    }
}

TEST_F(RenderTool, HelpPrintsTheUsage) {
    for (const char* flag : {"-h", "--help"}) {
        Outcome outcome = Run({flag});
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_NE(outcome.out.find("--probe X,Y"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("--threads N"), std::string::npos) << outcome.out;
        EXPECT_EQ(outcome.err, "");
    }
}

TEST_F(RenderTool, ProbePrintsTheConfigurationWindowsReadOut) {
    struct Case {
        std::vector<std::string> args;
        const char* out;
    };
    const Case cases[] = {
        {{"--probe", "300,200"},
         "X1: -2.\nX2: 1.\nY1: -1.\nY2: 1.\nZoom: 0.\nPixel Coordinate: 300, 199\n"
         "Space Coordinate: -0.5, -0.005\nEscape Value: 200.\nColor: R(0), G(0), B(0) #000000\n"
         "Formula: F(z)=z^2+C\n"},
        {{"--probe", "0,399"},
         "X1: -2.\nX2: 1.\nY1: -1.\nY2: 1.\nZoom: 0.\nPixel Coordinate: 0, 0\n"
         "Space Coordinate: -2, -1\nEscape Value: 0.640077337186388\nColor: R(0), G(0), B(132) #000084\n"
         "Formula: F(z)=z^2+C\n"},
        {{"--view=-0.5,-0.25,0,0.2", "--size", "100x80", "--julia", "--constant", "-0.75,0.1", "--detail",
          "0", "--probe", "50,40"},
         "X1: -0.5\nX2: -0.25\nY1: 0.\nY2: 0.2\nZoom: 1100.\nPixel Coordinate: 50, 39\n"
         "Space Coordinate: -0.375, 0.0975\nEscape Value: 0.\nColor: R(0), G(0), B(0) #000000\n"
         "Formula: F(z)=z^2-0.75+0.1i\n"},
    };
    for (const Case& c : cases) {
        Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.err, "");
        EXPECT_TRUE(FilesInWork().empty());
    }
}

TEST_F(RenderTool, BmpHoldsTheHeaderAndTheEnginesWords) {
    ExplorerSettings settings;
    settings.width = 61;
    settings.height = 37;
    settings.bounds = {-0.9, -0.3, 0.1, 0.6};
    settings.detail = 300;
    settings.usePoint = false;
    settings.constantReal = -0.75;
    settings.constantImag = 0.1;
    Outcome outcome = Run({"--view", "-0.9,-0.3,0.1,0.6", "--size", "61x37", "--detail", "300", "--julia",
                           "--constant", "-0.75,0.1", "-o", "julia.bmp"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");

    std::vector<std::uint8_t> file = ReadBytes(work / "julia.bmp");
    const std::uint32_t imageSize = 4 * 61 * 37;
    ASSERT_EQ(file.size(), 54 + imageSize);
    const std::vector<std::uint8_t> header = {
        'B', 'M', 0x7A, 0x23, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
        40, 0, 0, 0, 61, 0, 0, 0, 37, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0,
        0x44, 0x23, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    };
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 54), header);
    const std::vector<std::uint32_t> words = EngineWords(settings);
    std::vector<std::uint32_t> stored(words.size());
    std::memcpy(stored.data(), file.data() + 54, imageSize);
    EXPECT_EQ(stored, words);
}

TEST_F(RenderTool, PngDecodesToTheEnginesColours) {
    ExplorerSettings settings;
    settings.width = 90;
    settings.height = 50;
    Outcome outcome = Run({"--size", "90x50", "-o", "default.png"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    std::vector<std::uint8_t> file = ReadBytes(work / "default.png");
    int width = 0;
    int height = 0;
    int channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &channels, 3);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(width, 90);
    EXPECT_EQ(height, 50);
    EXPECT_EQ(channels, 3);
    const std::vector<std::uint32_t> words = EngineWords(settings);
    std::size_t mismatches = 0;
    for (int r = 0; r < height; ++r) {
        for (int k = 0; k < width; ++k) {
            const stbi_uc* p = rgb + 3 * (r * width + k);
            const std::uint32_t word = words[static_cast<std::size_t>(height - 1 - r) * 90 + k];
            mismatches += (std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]) != word;
        }
    }
    stbi_image_free(rgb);
    EXPECT_EQ(mismatches, 0u);
}

TEST_F(RenderTool, PictureIsTheSameForEveryThreadCountAndReplacesTheFile) {
    const std::vector<std::string> view = {"--view", "-0.8,-0.6,0.3,0.45", "--size", "200x150", "--detail", "800"};
    std::vector<std::string> one = view;
    one.insert(one.end(), {"--threads", "1", "-o", "one.bmp"});
    std::vector<std::string> seven = view;
    seven.insert(seven.end(), {"--threads", "7", "-o", "seven.bmp"});
    std::ofstream(work / "seven.bmp") << "an earlier, different picture";

    ASSERT_EQ(Run(one).exitCode, 0);
    ASSERT_EQ(Run(seven).exitCode, 0);
    std::vector<std::uint8_t> a = ReadBytes(work / "one.bmp");
    EXPECT_EQ(a.size(), 54u + 4 * 200 * 150);
    EXPECT_EQ(a, ReadBytes(work / "seven.bmp"));
    EXPECT_EQ(FilesInWork(), (std::vector<std::string>{"one.bmp", "seven.bmp"}));
}

TEST_F(RenderTool, LongRenderShowsAProgressBarOnATerminalOnly) {
    // A view at the neck between the cardioid and the period-2 bulb costs `detail` steps a pixel:
    // its orbits neither escape nor settle on a cycle within millions of steps (a view deeper
    // inside would repeat soon and be cut short). Grow detail until the render takes a second,
    // whatever the speed of this machine.
    std::vector<std::string> args = {"--view", "-0.750000000001,-0.749999999999,-0.000000000001,0.000000000001",
                                     "--size", "100x100", "--threads", "1",
                                     "--detail", "", "-o", "slow.bmp"};
    std::uint64_t detail = 2000;
    for (;;) {
        args[7] = std::to_string(detail);
        auto start = std::chrono::steady_clock::now();
        Outcome plain = Run(args);
        auto elapsed = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_EQ(plain.err, "") << "no bar when standard error is a file";
        if (elapsed >= std::chrono::seconds(1) || detail > 1'000'000'000) break;
        detail *= 2;
    }
    Outcome terminal = Run(args, "script -qec");
    ASSERT_EQ(terminal.exitCode, 0) << terminal.out;
    // script puts the terminal's output on its standard output.
    EXPECT_NE(terminal.out.find("\r["), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("] 100%"), std::string::npos) << terminal.out;
}

}  // namespace

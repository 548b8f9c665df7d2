// Black-box tests of quorrals-render: the shipped program is run with a command line, and its exit
// code, its output and the files it leaves are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/image/image.h"
#include "engine/settings.h"
#include "engine/explorer_picture.h"

#include "tests/support/png_reader.h"
#include "quorrals_version.h"

namespace quorrals {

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
    // The wrapper runs the command line (script -qec for a terminal); shellSetUp comes before it
    // (ulimit).
    Outcome Run(const std::vector<std::string>& args, const std::string& wrapper = "",
                const std::string& shellSetUp = "") {
        std::string command = ShellQuoted(QUORRALS_RENDER);
        for (const std::string& arg : args) {
            command += ' ';
            command += ShellQuoted(arg);
        }
        if (!wrapper.empty()) command = wrapper + " " + ShellQuoted(command) + " /dev/null";
        std::string line = "cd ";
        line += ShellQuoted(work.string());
        line += " && " + shellSetUp + command;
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
    ComputeImage(PictureOfSettings(settings), words.data());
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
        {"-o", "keep.bmp", "--size", "600x2147483648"},
        {"-o", "keep.bmp", "--samples", "17"},
        {"--movie", "film", "--frames", "10"},
        {"--movie", "film", "--to", "-1,0,-1,1", "--frames", "1"},
        {"-o", "keep.bmp", "--frames", "10"},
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
        {"-o", "keep.bmp", "--center", "x,1", "--radius", "1e-30"},
        {"-o", "keep.bmp", "--center", "0,1", "--radius", "0"},
        {"-o", "keep.bmp", "--center", "0,1", "--radius", "-1e-30"},
        {"-o", "keep.bmp", "--center", "0,1", "--radius", "inf"},
        {"-o", "keep.bmp", "--center", "0,1", "--radius", "1e-5000"},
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

// A view far below double precision: the deep mode runs, says so, and agrees with the double
// engine on a view both can compute within the bits of their mappings.
TEST_F(RenderTool, RendersDeepViewsAndNamesTheMode) {
    Outcome deep = Run({"--center", "0,1", "--radius", "1e-1000", "--size", "48x32", "--detail", "4000", "--verbose",
                        "-o", "deep.bmp"});
    EXPECT_EQ(deep.exitCode, 0) << deep.err;
    EXPECT_EQ(deep.err.rfind("mode: deep, 3392-bit reference", 0), 0u) << deep.err;
    const std::vector<std::uint8_t> bytes = ReadBytes(work / "deep.bmp");
    ASSERT_EQ(bytes.size(), 54u + 4u * 48u * 32u);
    // The set's tip lies at the centre: escaped points around it, some of every colour band.
    std::size_t black = 0;
    for (std::size_t at = 54; at < bytes.size(); at += 4) black += bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 0;
    EXPECT_LT(black, 48u * 32u / 2);

    Outcome shallow = Run({"--center", "-0.5,0", "--radius", "1", "--size", "48x32", "--verbose", "-o", "shallow.bmp"});
    EXPECT_EQ(shallow.exitCode, 0) << shallow.err;
    EXPECT_EQ(shallow.err.rfind("mode: double", 0), 0u) << shallow.err;
    ExplorerSettings settings;
    settings.width = 48;
    settings.height = 32;
    settings.bounds = {-2.0, 1.0, -1.0, 1.0};
    const std::vector<std::uint32_t> words = EngineWords(settings);
    const std::vector<std::uint8_t> picture = ReadBytes(work / "shallow.bmp");
    ASSERT_EQ(picture.size(), 54u + 4u * words.size());
    EXPECT_EQ(std::memcmp(picture.data() + 54, words.data(), 4 * words.size()), 0);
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

// A view finer than doubles resolve: --double makes the explorer's picture bit for bit, blocks and
// all, where the renderer would otherwise make the true one; and its read-out is the explorer's.
TEST_F(RenderTool, DoubleMakesTheExplorersPictureOfAFineView) {
    ExplorerSettings settings;
    settings.width = 40;
    settings.height = 30;
    settings.bounds = {-0.7436438870371588, -0.7436438870371587, 0.1318259042053119, 0.131825904205312};
    settings.detail = 3000;
    const std::vector<std::string> view = {"--view", "-0.7436438870371588,-0.7436438870371587,0.1318259042053119,0.131825904205312",
                                           "--size", "40x30", "--detail", "3000"};
    std::vector<std::string> args = view;
    args.insert(args.end(), {"--double", "-o", "explorer.bmp"});
    Outcome outcome = Run(args);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
    const std::vector<std::uint8_t> file = ReadBytes(work / "explorer.bmp");
    const std::vector<std::uint32_t> words = EngineWords(settings);
    ASSERT_EQ(file.size(), 54 + 4 * words.size());
    std::vector<std::uint32_t> stored(words.size());
    std::memcpy(stored.data(), file.data() + 54, 4 * words.size());
    EXPECT_EQ(stored, words);
    args = view;
    args.insert(args.end(), {"--verbose", "-o", "true.bmp"});
    outcome = Run(args);
    EXPECT_EQ(outcome.err.rfind("mode: deep", 0), 0u) << outcome.err;
    args = view;
    args.insert(args.end(), {"--probe", "5,5"});
    outcome = Run(args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Pixel Coordinate: 5, 24\n"), std::string::npos) << outcome.out;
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
    // Sixty strips of five rows (a picture is cut into 64 strips at least, where its rows allow),
    // each its own deflate segment.
    ExplorerSettings settings;
    settings.width = 1500;
    settings.height = 300;
    Outcome outcome = Run({"--size", "1500x300", "--threads", "7", "-o", "default.png"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;

    const DecodedPng png = DecodePng(ReadBytes(work / "default.png"));
    ASSERT_EQ(png.problem, "");
    EXPECT_EQ(png.width, 1500u);
    EXPECT_EQ(png.height, 300u);
    EXPECT_EQ(png.idatChunks, 60u);
    const std::vector<std::uint32_t> words = EngineWords(settings);
    std::size_t mismatches = 0;
    for (std::uint32_t r = 0; r < png.height; ++r) {
        for (std::uint32_t k = 0; k < png.width; ++k) {
            const std::uint8_t* p = &png.rgb[3 * (std::size_t{r} * png.width + k)];
            const std::uint32_t word = words[std::size_t{png.height - 1 - r} * png.width + k];
            mismatches += (std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]) != word;
        }
    }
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
    // Grow the picture until the render takes two seconds, four times the bar's delay, whatever
    // the speed or the load of this machine. (A larger detail would not do: periodic points
    // inside the set are found out and cost little.)
    std::vector<std::string> args = {"--view", "-0.7460,-0.7425,0.1305,0.13283", "--detail", "2000",
                                     "--threads", "1", "--size", "", "-o", "slow.bmp"};
    std::uint64_t height = 50;
    for (;;) {
        args[7] = "300x" + std::to_string(height);
        auto start = std::chrono::steady_clock::now();
        Outcome plain = Run(args);
        auto elapsed = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        EXPECT_EQ(plain.err, "") << "no bar when standard error is a file";
        if (elapsed >= std::chrono::seconds(2) || height > 1'000'000) break;
        height *= 2;
    }
    // On a busy machine the timed run may have been slowed down more than this one: a render that
    // ended within the bar's delay is tried again at twice the height.
    Outcome terminal;
    for (int attempt = 0; attempt < 4; ++attempt) {
        auto start = std::chrono::steady_clock::now();
        terminal = Run(args, "script -qec");
        if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(800)) break;
        height *= 2;
        args[7] = "300x" + std::to_string(height);
    }
    ASSERT_EQ(terminal.exitCode, 0) << terminal.out;
    // script puts the terminal's output on its standard output.
    EXPECT_NE(terminal.out.find("\r["), std::string::npos) << terminal.out;
    EXPECT_NE(terminal.out.find("] 100%"), std::string::npos) << terminal.out;
}

// A small file system of its own, to fill up; unmounted at the end.
class TinyFileSystem {
public:
    explicit TinyFileSystem(const fs::path& folder) : folder(folder) {
        fs::create_directories(folder);
        const std::string command = "mount -t tmpfs -o size=100k tmpfs " + ShellQuoted(folder.string()) + " 2>/dev/null";
        mounted = std::system(command.c_str()) == 0;
    }
    ~TinyFileSystem() {
        if (mounted) std::system(("umount " + ShellQuoted(folder.string())).c_str());
    }
    // Fills the file system with a file of its own until `left` bytes are free.
    void FillUpTo(std::size_t left) const {
        struct statvfs space {};
        ASSERT_EQ(statvfs(folder.c_str(), &space), 0);
        const std::size_t free = std::size_t{space.f_bavail} * space.f_frsize;
        ASSERT_GE(free, left);
        std::ofstream(folder / "filler", std::ios::binary) << std::string(free - left, 'f');
    }
    fs::path folder;
    bool mounted = false;
};

TEST_F(RenderTool, FullDiskFailsWithItsReasonAndKeepsTheOldFile) {
    TinyFileSystem tiny(work / "tiny");
    if (!tiny.mounted) GTEST_SKIP() << "mounting a tmpfs needs root";
    struct Case {
        const char* name;
        const char* size;  // a new file of about 24 KB
    };
    for (const Case& c : {Case{"existing.png", "300x200"}, Case{"existing.bmp", "120x50"}}) {
        const std::string path = std::string("tiny/") + c.name;
        ASSERT_EQ(Run({"--size", "30x20", "-o", path}).exitCode, 0);
        const std::vector<std::uint8_t> old = ReadBytes(work / path);
        const std::vector<std::string> args = {"--view", "-0.75,-0.7,0.1,0.13", "--size", c.size, "--detail", "1000", "-o"};
        std::vector<std::string> probe = args;
        probe.push_back("probe");
        probe.back() += c.name;
        ASSERT_EQ(Run(probe).exitCode, 0);
        // Room for all of the new file but its last partial page, so that only the end fails.
        const std::size_t size = fs::file_size(work / probe.back());
        fs::remove(work / probe.back());
        fs::remove(work / "tiny/filler");
        tiny.FillUpTo(size % 4096 == 0 ? size - 4096 : size / 4096 * 4096);
        std::vector<std::string> replace = args;
        replace.push_back(path);
        Outcome outcome = Run(replace);
        EXPECT_EQ(outcome.exitCode, 1) << c.name;
        EXPECT_EQ(outcome.err, "quorrals-render: cannot write '" + path + "': No space left on device\n");
        EXPECT_EQ(ReadBytes(work / path), old) << c.name;
    }
    EXPECT_EQ(FilesInWork(), (std::vector<std::string>{"tiny", "tiny/existing.bmp", "tiny/existing.png", "tiny/filler"}));
}

TEST_F(RenderTool, LongNamesAreWrittenAndReplaced) {
    // 255 bytes is the longest name of a folder entry.
    for (std::size_t length : {242, 243, 250, 255}) {
        const std::string name = std::string(length - 4, 'n') + ".png";
        for (int round = 0; round < 2; ++round) {
            Outcome outcome = Run({"--size", "40x30", "-o", name});
            EXPECT_EQ(outcome.exitCode, 0) << length << ": " << outcome.err;
        }
        EXPECT_EQ(DecodePng(ReadBytes(work / name)).problem, "") << length;
        EXPECT_EQ(FilesInWork(), std::vector<std::string>{name}) << length;
        fs::remove(work / name);
    }
    // One byte more is refused before any pixel is computed (this picture would take minutes).
    const std::string name = std::string(252, 'n') + ".png";
    const auto start = std::chrono::steady_clock::now();
    Outcome tooLong = Run({"--size", "4000x4000", "--detail", "1000000", "--view", "-0.1,0.1,-0.1,0.1", "-o", name});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_EQ(tooLong.err, "quorrals-render: cannot write '" + name + "': File name too long\n");
    EXPECT_TRUE(FilesInWork().empty());
}

// A file-size limit, a closed pipe: the write fails with its reason and leaves no file behind.
TEST_F(RenderTool, AFileSizeLimitFailsTheWriteWithItsReason) {
    Outcome limited = Run({"--size", "2000x2000", "-o", "big.bmp"}, "", "ulimit -f 1000; ");
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_EQ(limited.err, "quorrals-render: cannot write 'big.bmp': File too large\n");
    EXPECT_TRUE(FilesInWork().empty());
}

TEST_F(RenderTool, ReplacedFileKeepsItsPermissions) {
    for (mode_t mode : {0600, 0640, 0755}) {
        std::ofstream(work / "kept.bmp") << "older";
        ASSERT_EQ(chmod((work / "kept.bmp").c_str(), mode), 0);
        ASSERT_EQ(Run({"--size", "8x8", "-o", "kept.bmp"}).exitCode, 0);
        struct stat status {};
        ASSERT_EQ(stat((work / "kept.bmp").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, mode);
        EXPECT_EQ(status.st_size, 54 + 4 * 64);
    }
}

TEST_F(RenderTool, RunningOutOfMemoryEndsCleanly) {
    if (!QUORRALS_E2E_ADDRESS_LIMITS) GTEST_SKIP() << "a sanitizer build cannot run within an address-space limit";
    // Far more than the strips in flight need, far less than the whole picture.
    Outcome enough = Run({"--size", "13000x13000", "--detail", "0", "-o", "big.png"}, "", "ulimit -v 1500000; ");
    EXPECT_EQ(enough.exitCode, 0) << enough.err;
    // Decoding half a gigabyte of pixels would cost more than the test: the whole file is there.
    const std::vector<std::uint8_t> big = ReadBytes(work / "big.png");
    ASSERT_GT(big.size(), 12u);
    EXPECT_EQ(std::string(big.end() - 8, big.end() - 4), "IEND");
    fs::remove(work / "big.png");
    // Too little for anything much: a message and no file, or (with fewer threads to start) a
    // complete picture; never an abort.
    for (const char* name : {"small.png", "small.bmp"}) {
        Outcome starved = Run({"--size", "13000x13000", "--detail", "0", "-o", name}, "", "ulimit -v 20000; ");
        if (starved.exitCode == 1) {
            EXPECT_EQ(starved.err, std::string("quorrals-render: not enough memory to write '") + name + "'\n");
            EXPECT_TRUE(FilesInWork().empty()) << name;
        } else {
            EXPECT_EQ(starved.exitCode, 0) << name << ": " << starved.err;
            fs::remove(work / name);
        }
    }
}

// Starts the renderer in the work folder and returns its process id.
pid_t StartRender(const fs::path& work, const std::vector<std::string>& args) {
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(work.c_str()) != 0) _exit(127);
        // SIGQUIT would leave a core file beside the picture.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::vector<char*> argv;
        std::string program = QUORRALS_RENDER;
        argv.push_back(program.data());
        std::vector<std::string> copies = args;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// Whether the process has a file in the folder open for writing.
bool HoldsAFileIn(pid_t process, const fs::path& folder) {
    std::error_code error;
    const std::string prefix = fs::canonical(folder).string() + "/";
    for (fs::directory_iterator it("/proc/" + std::to_string(process) + "/fd", error), end; !error && it != end;
         it.increment(error)) {
        const std::string target = fs::read_symlink(it->path(), error).string();
        if (!error && target.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

TEST_F(RenderTool, InterruptRemovesTheTemporaryFileAndKeepsTheOldOne) {
    // SIGKILL cannot be caught: the unnamed temporary file goes with the process.
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, SIGKILL}) {
        std::ofstream(work / "old.png") << "the old picture";
        // Inside the set, where every pixel takes the whole detail: it runs until stopped.
        const pid_t child = StartRender(work, {"--view", "-0.1,0.1,-0.1,0.1", "--detail", "4000000000", "--size",
                                               "2000x2000", "--threads", "2", "-o", "old.png"});
        ASSERT_GT(child, 0);
        // The signal follows the temporary file's creation as closely as can be: it must find the
        // file known to the handler however soon it comes. The file may have no name yet (an
        // unnamed file the system removes with the process): then it shows among the process's
        // open files.
        bool started = false;
        for (int wait = 0; wait < 500000 && !started; ++wait) {
            std::this_thread::sleep_for(std::chrono::microseconds(10));
            started = FilesInWork().size() == 2 || HoldsAFileIn(child, work);
        }
        EXPECT_TRUE(started) << "no temporary file appeared";
        kill(child, signalNumber);
        // A renderer that outlives the signal would run for hours: it is killed after ten seconds.
        int status = 0;
        pid_t ended = 0;
        for (int wait = 0; wait < 1000 && ended == 0; ++wait) {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            FAIL() << "signal " << signalNumber << " did not end the renderer";
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signalNumber) << signalNumber << ": " << status;
        EXPECT_EQ(FilesInWork(), std::vector<std::string>{"old.png"}) << signalNumber;
        EXPECT_EQ(ReadText(work / "old.png"), "the old picture");
    }
}

}  // namespace

namespace {

const std::vector<std::string> kSmallMovie = {"--movie", "film", "--to", "-0.75,-0.74,0.1,0.11", "--frames", "6",
                                              "--size", "48x32"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A resumed movie makes again the frames that are not whole pictures of its size, and a folder
// holds one movie: another command line is refused with what differs, unless it starts over.
TEST_F(RenderTool, AMovieFolderHoldsOneWholeMovie) {
    ASSERT_EQ(Run(kSmallMovie).exitCode, 0);
    const std::string third = ReadText(work / "film" / "frame-000003.png");
    std::ofstream(work / "film" / "frame-000003.png", std::ios::binary) << third.substr(0, 100);
    std::ofstream(work / "film" / "frame-000005.png") << "hello";
    // A run stopped before its video: the folder is not finished.
    fs::remove(work / "film" / "movie.mp4");
    Outcome resumed = Run(kSmallMovie);
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("frame-000003.png from an earlier run is made again"), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.err.find("frame-000005.png from an earlier run is made again"), std::string::npos) << resumed.err;
    EXPECT_NE(resumed.err.find("4 of them from an earlier run"), std::string::npos) << resumed.err;
    EXPECT_EQ(ReadText(work / "film" / "frame-000003.png"), third);

    const std::string first = ReadText(work / "film" / "frame-000001.png");
    Outcome other = Run(With(kSmallMovie, {"--detail", "300"}));
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err,
              "quorrals-render: the folder 'film' holds another movie (--detail is 300, the folder's movie has 200); "
              "give --start-over to make this one there instead\n");
    Outcome over = Run({"--movie", "film", "--to", "-0.75,-0.74,0.1,0.11", "--frames", "3", "--size", "48x32",
                        "--start-over"});
    EXPECT_EQ(over.exitCode, 0) << over.err;
    EXPECT_FALSE(fs::exists(work / "film" / "frame-000004.png"));
    EXPECT_NE(ReadText(work / "film" / "frame-000001.png"), "");
}

// While a run holds the folder's lock, another run into it stops at once; the lock goes with its
// holder, however it ends.
TEST_F(RenderTool, AMovieFolderIsWorkedOnByOneRunAtATime) {
    fs::create_directories(work / "film");
    const pid_t holder = fork();
    if (holder == 0) {
        const int fd = open((work / "film" / "movie.lock").c_str(), O_RDWR | O_CREAT, 0666);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        pause();
        _exit(0);
    }
    for (int wait = 0; wait < 500 && !fs::exists(work / "film" / "movie.lock"); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Outcome busy = Run(kSmallMovie);
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_EQ(busy.err, "quorrals-render: the folder 'film' is in use by another run\n");
    EXPECT_FALSE(fs::exists(work / "film" / "frame-000001.png"));
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(Run(kSmallMovie).exitCode, 0);
}

// Ctrl+C while the video is encoded ends the encoder and removes its unfinished file; a run after
// one that was killed clears the frame it left half-written.
TEST_F(RenderTool, AnInterruptedMovieLeavesNoEncoderAndNoTemporaryFile) {
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "ffmpeg") << "#!/bin/sh\necho $$ >\"" << (root / "encoder.pid").string()
                                  << "\"\nfor last; do :; done\n: >\"$last\"\ncat >/dev/null\nexec sleep 60\n";
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    const std::string path = bin.string() + ":" + std::getenv("PATH");
    setenv("PATH", path.c_str(), 1);
    const pid_t child = StartRender(work, kSmallMovie);
    unsetenv("PATH");
    setenv("PATH", path.substr(bin.string().size() + 1).c_str(), 1);
    const fs::path part = work / "film" / "movie.mp4.part.mp4";
    for (int wait = 0; wait < 3000 && !fs::exists(part); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fs::exists(part));
    const pid_t encoder = std::stoi(ReadText(root / "encoder.pid"));
    kill(child, SIGINT);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_FALSE(fs::exists(part));
    // The encoder's process is gone (or a zombie of the shell that will reap it).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string state = ReadText("/proc/" + std::to_string(encoder) + "/stat");
    EXPECT_TRUE(state.empty() || state.find(") Z") != std::string::npos) << state;

    std::ofstream(work / "film" / "frame-000006.png.0badf00d.tmp") << "half a frame";
    EXPECT_EQ(Run(kSmallMovie).exitCode, 0);
    EXPECT_FALSE(fs::exists(work / "film" / "frame-000006.png.0badf00d.tmp"));
}

}  // namespace

namespace {

bool FfmpegOnPath() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// A folder that holds the finished video of its movie is not made again, whether its frames are
// there or were dropped; another rate makes the video again from the frames.
TEST_F(RenderTool, AFinishedMovieIsNotMadeAgain) {
    if (!FfmpegOnPath()) GTEST_SKIP() << "no ffmpeg here";
    ASSERT_EQ(Run(kSmallMovie).exitCode, 0);
    const auto made = fs::last_write_time(work / "film" / "movie.mp4");
    Outcome again = Run(kSmallMovie);
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.err, "quorrals-render: 'film/movie.mp4' already holds the 6 frames of this movie; nothing to make\n");
    EXPECT_EQ(fs::last_write_time(work / "film" / "movie.mp4"), made);
    Outcome slower = Run(With(kSmallMovie, {"--fps", "12", "--drop-frames"}));
    EXPECT_EQ(slower.exitCode, 0) << slower.err;
    EXPECT_NE(slower.err.find("6 of them from an earlier run, and movie.mp4"), std::string::npos) << slower.err;
    EXPECT_FALSE(fs::exists(work / "film" / "frame-000001.png"));
    Outcome dropped = Run(With(kSmallMovie, {"--fps", "12"}));
    EXPECT_EQ(dropped.exitCode, 0) << dropped.err;
    EXPECT_NE(dropped.err.find("nothing to make"), std::string::npos) << dropped.err;
    EXPECT_FALSE(fs::exists(work / "film" / "frame-000001.png"));
}

}  // namespace

namespace {

// The frame views a deep movie's --verbose run printed, by frame file name: "--center RE,IM --radius R".
std::vector<std::pair<std::string, std::vector<std::string>>> FrameViews(const std::string& err) {
    std::vector<std::pair<std::string, std::vector<std::string>>> views;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t png = line.find(".png: --center ");
        if (png == std::string::npos) continue;
        const std::size_t name = line.find("frame-");
        std::istringstream words(line.substr(png + 6));
        std::vector<std::string> args;
        for (std::string word; words >> word;) args.push_back(word);
        views.emplace_back(line.substr(name, png + 4 - name), args);
    }
    return views;
}

// A movie into a view far beyond double precision: every frame is the still of the centre and
// radius it names, byte for byte, whether doubles or the deep mode make it, in both forms of the
// formula; the folder keeps the movie's end view, so that another end is another movie.
TEST_F(RenderTool, DeepMovieFramesAreTheStillsOfTheirViews) {
    const std::vector<std::vector<std::string>> movies = {
        {"--center", "-1.768778833,-0.001738996", "--radius", "3e-70", "--detail", "1500"},
        {"--julia", "--constant", "-0.12,0.74", "--center", "0.3753680005506334,0.0563052000825950", "--radius",
         "1e-24", "--detail", "800", "--ease", "0.2"},
    };
    for (const std::vector<std::string>& options : movies) {
        const std::vector<std::string> movie =
            With({"--movie", "deep", "--frames", "9", "--size", "40x24", "--start-over", "--verbose"}, options);
        const Outcome made = Run(movie);
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const auto views = FrameViews(made.err);
        ASSERT_EQ(views.size(), 9u) << made.err;
        for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{5}, std::size_t{8}}) {
            // The movie's options but its end view and its pace.
            std::vector<std::string> rest;
            for (std::size_t i = 0; i < options.size(); ++i) {
                if (options[i] == "--center" || options[i] == "--radius" || options[i] == "--ease") {
                    ++i;
                    continue;
                }
                rest.push_back(options[i]);
            }
            const std::vector<std::string> still = With(With(views[n].second, rest), {"--size", "40x24", "-o", "still.png"});
            const Outcome alone = Run(still);
            ASSERT_EQ(alone.exitCode, 0) << alone.err;
            EXPECT_EQ(ReadBytes(work / "still.png"), ReadBytes(work / "deep" / views[n].first)) << views[n].first;
            // The frame remembers its view: --from makes it again.
            const fs::path frame = fs::path("deep") / views[n].first;
            ASSERT_EQ(Run({"--from", frame.string(), "-o", "again.png"}).exitCode, 0);
            EXPECT_EQ(ReadBytes(work / "again.png"), ReadBytes(work / frame)) << views[n].first;
        }
    }
    const Outcome deeper = Run({"--movie", "deep", "--frames", "9", "--size", "40x24", "--julia", "--constant",
                                "-0.12,0.74", "--center", "0.3753680005506334,0.0563052000825950", "--radius", "1e-25",
                                "--detail", "800", "--ease", "0.2"});
    EXPECT_EQ(deeper.exitCode, 1);
    EXPECT_NE(deeper.err.find("--radius is 1e-25, the folder's movie has 1e-24"), std::string::npos) << deeper.err;
}

// The text chunks of a picture file, in order.
std::vector<std::pair<std::string, std::string>> TextsOf(const fs::path& path) {
    const DecodedPng png = DecodePng(ReadBytes(path));
    EXPECT_EQ(png.problem, "") << path;
    return png.texts;
}

// A PNG stores the options that make it again; --from reads them back, and the options given
// beside it replace the stored ones.
TEST_F(RenderTool, PicturesRememberTheOptionsThatMakeThemAgain) {
    struct Case {
        std::vector<std::string> options;
        std::string stored;
    };
    const std::vector<Case> cases = {
        {{}, "--view -2,1,-1,1\n--size 600x400\n--samples 1\n--detail 200\n"},
        {{"--view", "-0.7454,-0.7452,0.1130,0.1131", "--size", "64x32", "--detail", "2000", "--threads", "3"},
         "--view -0.7454,-0.7452,0.113,0.1131\n--size 64x32\n--samples 1\n--detail 2000\n"},
        {{"--julia", "--constant", "-0.8,0.156", "--size", "50x30", "--detail", "500", "--samples", "2"},
         "--view -2,1,-1,1\n--size 50x30\n--samples 2\n--detail 500\n--constant -0.8,0.156\n--julia\n"},
        {{"--constant", "0.001,0.002", "--center", "-0.75,0.1", "--radius", "1e-20", "--size", "40x25", "--detail", "3000"},
         "--center -0.75,0.1\n--radius 1e-20\n--size 40x25\n--samples 1\n--detail 3000\n--constant 0.001,0.002\n"},
        {{"--double", "--center", "-1.768778833,-0.001738996", "--radius", "3e-16", "--size", "40x24"},
         "--center -1.768778833,-0.001738996\n--radius 3e-16\n--size 40x24\n--samples 1\n--detail 200\n--double\n"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run(With(c.options, {"-o", "first.png"})).exitCode, 0);
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"Software", "quorrals-render " QUORRALS_VERSION_TEXT}, {"quorrals-options", c.stored}};
        EXPECT_EQ(TextsOf(work / "first.png"), expected);
        const Outcome again = Run({"--from", "first.png", "-o", "again.png"});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(ReadBytes(work / "again.png"), ReadBytes(work / "first.png")) << c.stored;
    }
    // The deep view again at another size and with more samples; a --view in place of its centre.
    ASSERT_EQ(Run({"--from", "first.png", "--size", "30x20", "--samples", "2", "-o", "bigger.png"}).exitCode, 0);
    ASSERT_EQ(Run({"--double", "--center", "-1.768778833,-0.001738996", "--radius", "3e-16", "--size", "30x20",
                   "--samples", "2", "-o", "direct.png"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(work / "bigger.png"), ReadBytes(work / "direct.png"));
    ASSERT_EQ(Run({"--from", "first.png", "--view", "-1,0,-0.5,0.5", "-o", "moved.png"}).exitCode, 0);
    ASSERT_EQ(Run({"--double", "--view", "-1,0,-0.5,0.5", "--size", "40x24", "-o", "direct.png"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(work / "moved.png"), ReadBytes(work / "direct.png"));
    // A BMP stays the header and the words.
    ASSERT_EQ(Run({"--size", "8x4", "-o", "plain.bmp"}).exitCode, 0);
    EXPECT_EQ(fs::file_size(work / "plain.bmp"), 54u + 4 * 8 * 4);
}

// A location file of the same lines starts a picture as the picture would; a frame of a movie to
// --to remembers its own bounds, and --double where a still of them would leave double precision.
TEST_F(RenderTool, LocationFilesAndMovieFramesStartPictures) {
    std::ofstream(work / "view.txt") << "# the seahorse valley\n--view -0.7454,-0.7452,0.1130,0.1131\n\n--size 64x32\n--detail 900\n";
    ASSERT_EQ(Run({"--from", "view.txt", "-o", "from.png"}).exitCode, 0);
    ASSERT_EQ(Run({"--view", "-0.7454,-0.7452,0.1130,0.1131", "--size", "64x32", "--detail", "900", "-o", "direct.png"})
                  .exitCode, 0);
    EXPECT_EQ(ReadBytes(work / "from.png"), ReadBytes(work / "direct.png"));

    const Outcome movie = Run({"--movie", "film", "--to", "-0.75,-0.7499999999999,0,1e-13", "--frames", "5", "--size",
                               "40x24", "--ease", "0.2"});
    ASSERT_EQ(movie.exitCode, 0) << movie.err;
    for (int n = 1; n <= 5; ++n) {
        const fs::path frame = fs::path("film") / ("frame-00000" + std::to_string(n) + ".png");
        const Outcome still = Run({"--from", frame.string(), "-o", "still.png"});
        ASSERT_EQ(still.exitCode, 0) << still.err;
        EXPECT_EQ(ReadBytes(work / "still.png"), ReadBytes(work / frame)) << frame;
    }
    EXPECT_NE(TextsOf(work / "film" / "frame-000005.png").at(1).second.find("--double\n"), std::string::npos);
}

TEST_F(RenderTool, BadFromFilesAreRefusedNamingTheFile) {
    ASSERT_EQ(Run({"--size", "8x4", "-o", "good.png"}).exitCode, 0);
    // good.png without its text chunks: the signature, the header, then from the first IDAT on.
    const std::string good = ReadText(work / "good.png");
    const std::size_t idat = good.find("IDAT") - 4;
    std::ofstream(work / "bare.png", std::ios::binary) << good.substr(0, 33) + good.substr(idat);
    std::string damaged = good;
    damaged[good.find("--size") + 2] = 'S';
    std::ofstream(work / "damaged.png", std::ios::binary) << damaged;
    std::ofstream(work / "bad-line.txt") << "--view -2,1,-1,1\n--size 10 x 10\n";
    std::ofstream(work / "unknown.txt") << "--size 10x10\n\n-o /tmp/elsewhere.png\n";
    std::ofstream(work / "output.txt") << "--movie somewhere\n";
    std::ofstream(work / "bad-value.txt") << "--size 10x10\n--detail -3\n";
    const std::pair<std::string, std::string> cases[] = {
        {"missing.txt", "quorrals-render: --from: 'missing.txt' cannot be read\n"},
        {".", "quorrals-render: --from: '.' cannot be read\n"},
        {"bare.png", "quorrals-render: --from: 'bare.png': it holds no 'quorrals-options' text\n"},
        {"damaged.png", "quorrals-render: --from: 'damaged.png': the CRC of its 'quorrals-options' text is wrong\n"},
        {"bad-line.txt", "quorrals-render: --from: 'bad-line.txt' line 2: --size takes one value, got '10 x 10'\n"},
        {"unknown.txt", "quorrals-render: --from: 'unknown.txt' line 3: expected --OPTION [VALUE], got "
                        "'-o /tmp/elsewhere.png'\n"},
        {"output.txt", "quorrals-render: --from: 'output.txt' line 1: unknown option '--movie'\n"},
        {"bad-value.txt", "quorrals-render: --from: 'bad-value.txt' line 2: --detail: expected a whole number from 0 "
                          "to 4294967295, got '-3'\n"},
    };
    for (const auto& [file, message] : cases) {
        const Outcome outcome = Run({"--from", file, "-o", "out.png"});
        EXPECT_EQ(outcome.exitCode, 2) << file;
        EXPECT_EQ(outcome.err, message);
        EXPECT_FALSE(fs::exists(work / "out.png")) << file;
    }
}

TEST_F(RenderTool, VersionPrintsTheProjectsVersion) {
    const Outcome outcome = Run({"--version"});
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.out, "quorrals-render " QUORRALS_VERSION_TEXT "\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_NE(Run({"--help"}).out.find("--from FILE"), std::string::npos);
}

}  // namespace

}  // namespace quorrals

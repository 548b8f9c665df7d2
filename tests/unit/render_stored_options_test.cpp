// The options a picture stores (StoredOptionsText), the lines --from reads back, and the command
// line they make together with the options given beside --from.
#include "renderer/stored_options.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "picture/png_text.h"
#include "quorrals_version.h"

namespace quorrals {

namespace {

namespace fs = std::filesystem;

// Runs the real command-line parser on a list of arguments, with a program name put in front as
// argv[0]. The pointers refer to the strings inside args, so the insertion has to come before they
// are collected, and args must stay unchanged until the parser returns.
ParsedCommandLine Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quorrals-render");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// The lines of a stored text as command-line arguments.
std::vector<std::string> ArgumentsOf(const std::string& text) {
    std::vector<StoredOption> options;
    // An empty string means success here, as with the parser's problem field; otherwise the
    // returned text says what is wrong.
    EXPECT_EQ(ParseStoredOptions(text, options), "") << text;
    std::vector<std::string> args;
    for (const StoredOption& option : options) {
        args.push_back(option.name);
        // A flag such as --julia stands alone. Pushing its empty value would hand the parser an
        // extra argument.
        if (!option.flag) args.push_back(option.value);
    }
    return args;
}

// Writes the bytes to a file in the test's temporary folder, replacing one of the same name.
// Binary mode keeps line ends and PNG bytes as given, and the unnamed stream closes at the end of
// its statement, so the file is complete when the path is returned.
fs::path WriteFile(const std::string& name, const std::string& bytes) {
    const fs::path path = fs::path(testing::TempDir()) / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(StoredOptions, TextHoldsWhatMakesThePictureAndNothingElse) {
    struct Case {
        std::vector<std::string> args;
        std::string text;
    };
    // Options come out in a fixed order whatever order they were given in, with size, samples and
    // detail written even when left at their defaults. Thread count, kernel, verbosity and output
    // name do not appear. A --view passes through doubles, so 0.1130 becomes 0.113 and 2.5d3
    // becomes 2500.
    const std::vector<Case> cases = {
        {{"-o", "x.png"}, "--view -2,1,-1,1\n--size 600x400\n--samples 1\n--detail 200\n"},
        {{"--view", "-0.7454,-0.7452,0.1130,0.1131", "--size", "640x320", "--detail", "2000", "--threads", "3",
          "--kernel", "scalar", "--verbose", "-o", "out/x.png"},
         "--view -0.7454,-0.7452,0.113,0.1131\n--size 640x320\n--samples 1\n--detail 2000\n"},
        // The doubles to their last bit, whatever digits gave them.
        {{"--view", "0.1,0.30000000000000004,-1e-5,2.5d3", "-o", "x.png"},
         "--view 0.1,0.30000000000000004,-1e-05,2500\n--size 600x400\n--samples 1\n--detail 200\n"},
        // --center, --radius and --constant as given, digit for digit.
        {{"--julia", "--constant", "-0.120,0.74", "--center", "0.3753680005506334,0.0563052000825950", "--radius",
          "1.0e-20", "--size", "160x100", "--samples", "2", "-o", "x.png"},
         "--center 0.3753680005506334,0.0563052000825950\n--radius 1.0e-20\n--size 160x100\n--samples 2\n"
         "--detail 200\n--constant -0.120,0.74\n--julia\n"},
        {{"--double", "--center", "-0.75,0.1", "--radius", "1e-3", "-o", "x.png"},
         "--center -0.75,0.1\n--radius 1e-3\n--size 600x400\n--samples 1\n--detail 200\n--double\n"},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.problem, "") << c.args[0];
        EXPECT_EQ(StoredOptionsText(parsed.request), c.text);
        // Read back, the options make the same request and store the same text.
        std::vector<std::string> again = ArgumentsOf(c.text);
        // The stored text names no output, so one is added, under another name than before to show
        // that it leaves no trace in the text.
        again.insert(again.end(), {"-o", "y.png"});
        const ParsedCommandLine reread = Parse(again);
        ASSERT_EQ(reread.problem, "") << c.text;
        EXPECT_EQ(StoredOptionsText(reread.request), c.text);
        // Whether a request is deep is not written out as such, so equal texts alone would not
        // show that it survived.
        EXPECT_EQ(reread.request.deep, parsed.request.deep) << c.text;
    }
}

// Stores a view and parses it back, for each pair of neighbouring values in the list. A writer
// with too few digits would merge 1e-300 with the next double above it, and that pair's bounds
// would then come back changed.
TEST(StoredOptions, BoundsComeBackBitForBit) {
    // Neighbours of round numbers, a subnormal-free range of magnitudes and both signs.
    const double values[] = {std::nextafter(-2.0, 0.0), std::nextafter(1.0, 2.0), -1.0 / 3.0, 2.0 / 3.0,
                             1e-300, std::nextafter(1e-300, 1.0), -0.7453333333333333, 1.5e300};
    for (std::size_t i = 0; i + 1 < std::size(values); ++i) {
        RenderRequest request;
        // The list is not sorted, so fmin and fmax put each pair in order, the smaller value as
        // x1.
        request.picture.bounds = {std::fmin(values[i], values[i + 1]), std::fmax(values[i], values[i + 1]), -1.0, 1.0};
        std::vector<std::string> args = ArgumentsOf(StoredOptionsText(request));
        // Keeps the request in doubles, however narrow the view: the bounds compared below are the
        // double ones.
        args.insert(args.end(), {"--double", "-o", "y.png"});
        const ParsedCommandLine parsed = Parse(args);
        ASSERT_EQ(parsed.problem, "") << StoredOptionsText(request);
        // Compares bit patterns rather than values, so that a difference in the last place, or in
        // the sign of a zero, would show.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parsed.request.picture.bounds.x1),
                  std::bit_cast<std::uint64_t>(request.picture.bounds.x1));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(parsed.request.picture.bounds.x2),
                  std::bit_cast<std::uint64_t>(request.picture.bounds.x2));
    }
}

TEST(StoredOptions, AMovieFrameStoresItsOwnView) {
    const ParsedCommandLine zoom = Parse({"--movie", "m", "--to", "-0.75,-0.7499999999999,0,1e-13", "--frames", "5",
                                          "--size", "40x24"});
    ASSERT_EQ(zoom.problem, "");
    // Frame 0 is the start of the zoom, the whole default view. The text describes a still:
    // nothing of --movie, --to or --frames is left in it.
    EXPECT_EQ(StoredOptionsText(ZoomMovieFrameRequest(zoom.request, 0)),
              "--view -2,1,-1,1\n--size 40x24\n--samples 1\n--detail 200\n");
    // The last frame lies beyond doubles: only --double makes its picture again as a still.
    const RenderRequest last = ZoomMovieFrameRequest(zoom.request, 4);
    // Frames count from 0, so 4 is the last of five and has the --to view, only 1e-13 wide.
    EXPECT_NE(StoredOptionsText(last).find("--double\n"), std::string::npos) << StoredOptionsText(last);

    const ParsedCommandLine deep = Parse({"--movie", "m", "--center", "-1.768778833,-0.001738996", "--radius", "3e-70",
                                          "--frames", "9", "--size", "40x24", "--constant", "0.01,0"});
    ASSERT_EQ(deep.problem, "");
    RenderRequest frame;
    // Index 8 is the last of nine frames, so its radius is the 3e-70 of the command line, digit
    // for digit. The frame is filled through the last argument, while the return value carries the
    // problem.
    ASSERT_EQ(DeepMovieFrameRequest(deep.request, 8, frame), "");
    // A deep frame follows the orbit of the zoom's fixed point, which its still names too.
    EXPECT_EQ(StoredOptionsText(frame), "--center -1.768778833,-0.001738996\n--radius 3e-70\n--reference " +
                                            deep.request.movieReference +
                                            "\n--size 40x24\n--samples 1\n--detail 200\n--constant 0.01,0\n");
}

TEST(StoredOptions, APngShapeCarriesSoftwareAndOptions) {
    const ParsedCommandLine png = Parse({"--size", "30x20", "-o", "x.png"});
    const PictureShape shape = PictureShapeOf(png.request);
    // ASSERT rather than EXPECT, because the lines below index both entries.
    ASSERT_EQ(shape.texts.size(), 2u);
    EXPECT_EQ(shape.texts[0].keyword, "Software");
    EXPECT_EQ(shape.texts[0].text, "quorrals-render " QUORRALS_VERSION_TEXT);
    EXPECT_EQ(shape.texts[1].keyword, "quorrals-options");
    EXPECT_EQ(shape.texts[1].text, StoredOptionsText(png.request));
    EXPECT_TRUE(IsPngText(shape.texts[1]));
    // The texts are for PNG only: the same request written to a .bmp name carries none.
    EXPECT_TRUE(PictureShapeOf(Parse({"-o", "x.bmp"}).request).texts.empty());
}

TEST(StoredOptions, LocationLinesAreReadStrictly) {
    std::vector<StoredOption> options;
    // One input holds what the reader tolerates: a comment, a blank line, CRLF ends, spaces around
    // an option, tabs as separators and a last line without a newline.
    ASSERT_EQ(ParseStoredOptions("# a seahorse\r\n\n  --view -0.75,-0.74,0.1,0.11 \r\n--julia\n\t--detail\t900", options), "");
    ASSERT_EQ(options.size(), 3u);
    EXPECT_EQ(options[0].name, "--view");
    EXPECT_EQ(options[0].value, "-0.75,-0.74,0.1,0.11");
    EXPECT_EQ(options[0].line, 3u);
    EXPECT_TRUE(options[1].flag);
    EXPECT_EQ(options[2].value, "900");
    EXPECT_EQ(options[2].line, 5u);

    // The first problem found is reported with its line. --output, --movie and --from are unknown
    // here, so a stored file can neither choose where the picture goes nor read another file. A
    // clash, such as --view after --center, is reported at the later line.
    const std::pair<const char*, const char*> bad[] = {
        {"--size 10x10\n--bogus 3\n", "line 2: unknown option '--bogus'"},
        {"--size 10x10\n-o x.png\n", "line 2: expected --OPTION [VALUE], got '-o x.png'"},
        {"--output x.png\n", "line 1: unknown option '--output'"},
        {"--movie folder\n", "line 1: unknown option '--movie'"},
        {"--from other.png\n", "line 1: unknown option '--from'"},
        {"--size\n", "line 1: --size needs a value"},
        {"--julia yes\n", "line 1: --julia takes no value"},
        {"--view 1, 2,3,4\n", "line 1: --view takes one value, got '1, 2,3,4'"},
        {"--size 1x1\n--size 2x2\n", "line 2: --size is given twice"},
        {"--center 0,0\n--view -2,1,-1,1\n", "line 2: --view cannot go with --center and --radius"},
        {"view -2,1,-1,1\n", "line 1: expected --OPTION [VALUE], got 'view -2,1,-1,1'"},
        {"--size 1x1\x01\n", "line 1: expected --OPTION [VALUE] in plain characters"},
    };
    for (const auto& [text, problem] : bad) EXPECT_EQ(ParseStoredOptions(text, options), problem) << text;
}

TEST(StoredOptions, TheCommandLineReplacesStoredOptions) {
    const fs::path file = WriteFile("stored-view.txt", "--view -1,0,-0.5,0.5\n--size 60x40\n--detail 500\n--julia\n");
    // --size is in both places and the command line wins. The file's other options stay, as the
    // text expected below shows.
    ParsedCommandLine parsed = Parse({"--from", file.string(), "--size", "30x20", "-o", "x.png"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(StoredOptionsText(parsed.request), "--view -1,0,-0.5,0.5\n--size 30x20\n--samples 1\n--detail 500\n--julia\n");
    // --center with --radius replaces the stored --view; a stored --center gives way to --view.
    parsed = Parse({"--from", file.string(), "--center", "0,0", "--radius", "0.25", "-o", "x.png"});
    ASSERT_EQ(parsed.problem, "");
    // The stored --view had to be dropped here: kept beside --center, the two would clash.
    EXPECT_EQ(parsed.request.centreText, "0,0");
    const fs::path deep = WriteFile("stored-centre.txt", "--center -0.75,0.1\n--radius 1e-20\n--detail 3000\n");
    parsed = Parse({"--from", deep.string(), "--view", "-2,1,-1,1", "-o", "x.png"});
    ASSERT_EQ(parsed.problem, "");
    // --view displaces both --center and --radius. Had the radius of 1e-20 stayed, the request
    // would still be deep. The unrelated --detail 3000 is kept.
    EXPECT_FALSE(parsed.request.deep);
    EXPECT_EQ(parsed.request.picture.escape.detail, 3000u);
    parsed = Parse({"--from", deep.string(), "--size", "20x10", "-o", "x.png"});
    ASSERT_EQ(parsed.problem, "");
    // Counterpart of the case above: --size does not touch the centre or radius, so the stored
    // view stays deep.
    EXPECT_TRUE(parsed.request.deep);
    // A stored value the renderer refuses names the file and its line.
    const fs::path wrong = WriteFile("stored-wrong.txt", "--size 10x10\n\n--detail lots\n");
    parsed = Parse({"--from", wrong.string(), "-o", "x.png"});
    EXPECT_EQ(parsed.problem, "--from: '" + wrong.string() + "' line 3: --detail: expected a whole number from 0 to "
                              "4294967295, got 'lots'");
    // Given on the command line, the same option is not the file's.
    EXPECT_EQ(Parse({"--from", wrong.string(), "--detail", "9", "-o", "x.png"}).problem, "");
}

TEST(StoredOptions, PngTextIsFoundAndChecked) {
    const ParsedCommandLine parsed = Parse({"--size", "3x2", "-o", "x.png"});
    const PictureShape shape = PictureShapeOf(parsed.request);
    // A header, the text chunks and an end: enough for the reader, which looks at no pixel.
    std::string head = "\x89PNG\r\n\x1a\n";
    // The explicit counts are needed because a literal with zero bytes would otherwise end at the
    // first one. The header is a length of 13, the type, 13 bytes of data and a CRC, the last two
    // left as zeros.
    head += std::string("\0\0\0\x0dIHDR", 8) + std::string(13, '\0') + std::string(4, '\0');
    const std::vector<std::uint8_t> software = PngTextChunk(shape.texts[0]);
    std::string chunks;
    for (const PngText& text : shape.texts) {
        const std::vector<std::uint8_t> chunk = PngTextChunk(text);
        chunks.append(chunk.begin(), chunk.end());
    }
    // An empty IEND chunk: four bytes each of length, type and CRC, 12 in all.
    const std::string end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    std::string text;
    EXPECT_EQ(ReadPngText(WriteFile("good.png", head + chunks + end).string(), kOptionsKeyword, text), "");
    EXPECT_EQ(text, StoredOptionsText(parsed.request));

    std::string damaged = head + chunks + end;
    // Steps back over the 12 bytes of IEND and 20 more. The last 4 of those are the CRC, so the
    // flipped bit lies in the text, the chunk's length stays right and only the checksum can tell.
    damaged[damaged.size() - 12 - 20] ^= 1;  // inside the options chunk's text
    // Each file breaks one thing. Cutting 7 bytes removes the CRC and 3 bytes of text, so the
    // chunk is incomplete; the Software chunk alone is whole but no IEND follows. Keeping 8 bytes
    // of head leaves just the signature. The length 0x80000000 is one more than PNG's limit of
    // 2^31 - 1.
    const std::pair<std::string, std::string> cases[] = {
        {damaged, "the CRC of its 'quorrals-options' text is wrong"},
        {head + end, "it holds no 'quorrals-options' text"},
        {head + chunks.substr(0, chunks.size() - 7), "it ends inside its tEXt chunk"},
        {head + std::string(software.begin(), software.end()), "it ends before its last chunk"},
        {"GIF89a", "it is not a PNG file"},
        {head.substr(0, 8) + end, "it does not begin with a PNG header"},
        {head + std::string("\x80\0\0\0tEXt", 8) + end, "the length of its tEXt chunk is out of range"},
    };
    for (const auto& [bytes, problem] : cases) {
        EXPECT_EQ(ReadPngText(WriteFile("case.png", bytes).string(), kOptionsKeyword, text), problem) << problem;
    }
    // No test here writes none.png, so opening it fails, and that too comes back as a message.
    EXPECT_EQ(ReadPngText((fs::path(testing::TempDir()) / "none.png").string(), kOptionsKeyword, text),
              "it cannot be read");
}

}  // namespace

}  // namespace quorrals

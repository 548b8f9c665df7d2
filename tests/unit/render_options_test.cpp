/*
 * Checks how command line arguments become a render request or a one-line problem text. A small
 * helper builds the argument array and calls the parser, and each test then looks at either the
 * request or the problem. An empty problem marks success, so tests assert that before reading the
 * request. Failures are matched by the start of the message, which names the option at fault where
 * there is one. The parser is strict: partial numbers, stray spaces, repeated options and values
 * out of range are all refused.
 */
#include "tools/render_options.h"

#include <gtest/gtest.h>

#include "engine/image.h"
#include "engine/kernels/kernel_dispatch.h"

#include <string>
#include <vector>

namespace {

ParsedCommandLine Parse(std::vector<std::string> args) {
    // The program name takes slot 0 and has to go in before the pointers are collected, since
    // inserting moves the strings. The pointers end with this call, so the parsed result must own
    // its text. The array has no closing null pointer, and the count alone bounds it.
    args.insert(args.begin(), "quorrals-render");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

TEST(RenderOptions, DefaultsAreTheExplorersStartingView) {
    ParsedCommandLine parsed = Parse({"-o", "x.bmp"});
    ASSERT_EQ(parsed.problem, "");
    const RenderRequest& r = parsed.request;
    EXPECT_EQ(r.action, RenderAction::Render);
    EXPECT_EQ(r.format, PictureFormat::Bmp);
    EXPECT_EQ(r.outputPath, "x.bmp");
    EXPECT_EQ(r.settings.engine, RenderEngine::Gdi);
    EXPECT_EQ(r.settings.width, 600);
    EXPECT_EQ(r.settings.height, 400);
    EXPECT_EQ(r.settings.bounds.x1, -2.0);
    EXPECT_EQ(r.settings.bounds.x2, 1.0);
    EXPECT_EQ(r.settings.bounds.y1, -1.0);
    EXPECT_EQ(r.settings.bounds.y2, 1.0);
    EXPECT_EQ(r.settings.detail, 200u);
    EXPECT_TRUE(r.settings.usePoint);
    EXPECT_EQ(r.settings.constantReal, 0.0);
    EXPECT_EQ(r.settings.constantImag, 0.0);
    // Zero stands for no thread count given. It cannot be confused with a choice, because an
    // explicit "--threads 0" is refused.
    EXPECT_EQ(r.threads, 0u);
    EXPECT_EQ(r.kernel, "");
}

// Also covers the spellings: a value joined with "=", d as an exponent letter and an extension in
// capitals. Width and detail take the largest 16-bit and 32-bit values.
TEST(RenderOptions, ReadsEveryOption) {
    ParsedCommandLine parsed = Parse({"--view", "-1.5,0.5d0,-.25,1e-1", "--size=65535x1", "--detail",
                                      "4294967295", "--constant", "-0.75,0.1", "--julia", "--threads", "7",
                                      "-o", "out/PICTURE.PNG"});
    ASSERT_EQ(parsed.problem, "");
    const RenderRequest& r = parsed.request;
    EXPECT_EQ(r.format, PictureFormat::Png);
    EXPECT_EQ(r.settings.bounds.x1, -1.5);
    EXPECT_EQ(r.settings.bounds.x2, 0.5);
    EXPECT_EQ(r.settings.bounds.y1, -0.25);
    EXPECT_EQ(r.settings.bounds.y2, 0.1);
    EXPECT_EQ(r.settings.width, 65535);
    EXPECT_EQ(r.settings.height, 1);
    EXPECT_EQ(r.settings.detail, 4294967295u);
    EXPECT_EQ(r.settings.constantReal, -0.75);
    EXPECT_EQ(r.settings.constantImag, 0.1);
    EXPECT_FALSE(r.settings.usePoint);
    EXPECT_EQ(r.threads, 7u);
}

TEST(RenderOptions, ReadsTheKernelsThisProcessorRuns) {
    for (const EscapeKernel& kernel : BuiltEscapeKernels()) {
        ParsedCommandLine parsed = Parse({"--kernel", kernel.name, "-o", "x.bmp"});
        // A kernel can be built in and still not run on this processor, so both outcomes are valid
        // and the test follows supported(). rfind with position 0 only matches at the start, which
        // makes it a prefix test.
        if (kernel.supported()) {
            EXPECT_EQ(parsed.problem, "") << kernel.name;
            EXPECT_EQ(parsed.request.kernel, kernel.name);
        } else {
            EXPECT_EQ(parsed.problem.rfind("--kernel: ", 0), 0u) << kernel.name;
        }
    }
    EXPECT_EQ(Parse({"--kernel", "avx512", "-o", "x.bmp"}).problem.rfind("--kernel: expected", 0), 0u);
    EXPECT_NE(UsageText().find(std::string("(default here: ") + ActiveKernelName() + ")"), std::string::npos);
}

TEST(RenderOptions, ReadsAProbe) {
    ParsedCommandLine parsed = Parse({"--probe", "599,399", "--detail", "0"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.request.action, RenderAction::Probe);
    EXPECT_EQ(parsed.request.probeX, 599);
    EXPECT_EQ(parsed.request.probeY, 399);
    EXPECT_EQ(parsed.request.settings.detail, 0u);

    // The size comes after the probe here, so the probe can only be checked against the picture
    // once all options are read: 65534 is outside the default width of 600 but is the last column
    // of 65535.
    parsed = Parse({"--probe", "65534,0", "--size", "65535x1"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.request.probeX, 65534);
}

// Help is accepted without -o or --probe, one of which is otherwise required.
TEST(RenderOptions, HelpNeedsNothingElse) {
    for (const char* flag : {"-h", "--help"}) {
        ParsedCommandLine parsed = Parse({flag});
        EXPECT_EQ(parsed.problem, "") << flag;
        EXPECT_EQ(parsed.request.action, RenderAction::Help) << flag;
    }
    EXPECT_NE(UsageText().find("--probe X,Y"), std::string::npos);
}

TEST(RenderOptions, NamesTheProblemOfABadCommandLine) {
    struct Case {
        std::vector<std::string> args;
        const char* problemStart;
    };
    // Several cases sit just past a limit: 65536 as a side, 4294967296 as detail, 600 as a column
    // of a 600 wide picture. Each side of 65535x65535 is acceptable alone, so that case is refused
    // only against the BMP format. Equal view edges fail like reversed ones, and 1e999 fails
    // because it is not finite. A probe of 65536 fails as a number, while 600 is read and then
    // found outside the picture.
    const Case cases[] = {
        {{}, "give -o"},
        {{"-o", "x.bmp", "--probe", "1,1"}, "-o and --probe"},
        {{"-o", "x.jpg"}, "-o: "},
        {{"-o", ".bmp"}, "-o: "},
        {{"-o", "x.bmp.txt"}, "-o: "},
        {{"-o", "two\nlines.jpg"}, "-o: "},
        {{"-o"}, "-o: "},
        {{"--bogus", "-o", "x.bmp"}, "The following argument"},
        {{"x.bmp"}, "The following argument"},
        {{"--view", "-2,1,-1", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "-2,1,-1,1,0", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "-2,1,-1,1x", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "-2,1,-1,1\r\n", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", " -2,1,-1,1", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "-2,,-1,1", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "-2,1e999,-1,1", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "0x1,1,-1,1", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "inf,1,-1,1", "-o", "x.bmp"}, "--view: expected"},
        {{"--view", "1,1,-1,1", "-o", "x.bmp"}, "--view: X1 must be below X2"},
        {{"--view", "2,1,-1,1", "-o", "x.bmp"}, "--view: X1 must be below X2"},
        {{"--view", "-2,1,1,1", "-o", "x.bmp"}, "--view: Y1 must be below Y2"},
        {{"--size", "0x400", "-o", "x.bmp"}, "--size: "},
        {{"--size", "600x65536", "-o", "x.bmp"}, "--size: "},
        {{"--size", "600", "-o", "x.bmp"}, "--size: "},
        {{"--size", "+600x400", "-o", "x.bmp"}, "--size: "},
        {{"--size", "600x400x1", "-o", "x.bmp"}, "--size: "},
        {{"--size", "65535x65535", "-o", "x.bmp"}, "a 65535x65535 picture does not fit in a BMP"},
        {{"--detail", "4294967296", "-o", "x.bmp"}, "--detail: "},
        {{"--detail", "-1", "-o", "x.bmp"}, "--detail: "},
        {{"--detail", "2.5", "-o", "x.bmp"}, "--detail: "},
        {{"--detail", "", "-o", "x.bmp"}, "--detail: "},
        {{"--detail", "1", "--detail", "2", "-o", "x.bmp"}, "--detail: "},
        {{"--detail"}, "--detail: "},
        {{"--constant", "0.5", "-o", "x.bmp"}, "--constant: "},
        {{"--constant", "0.5,abc", "-o", "x.bmp"}, "--constant: "},
        {{"--threads", "0", "-o", "x.bmp"}, "--threads: "},
        {{"--threads", "1025", "-o", "x.bmp"}, "--threads: "},
        {{"--probe", "1", "--detail", "5"}, "--probe: expected"},
        {{"--probe", "65536,0"}, "--probe: expected"},
        {{"--probe", "-1,0"}, "--probe: expected"},
        {{"--probe", "600,0"}, "--probe: 600,0 lies outside the 600x400 picture"},
        {{"--probe", "0,400"}, "--probe: 0,400 lies outside"},
    };
    for (const Case& c : cases) {
        std::string line;
        // Brackets around each argument make empty ones and stray spaces visible in a failure
        // message.
        for (const std::string& a : c.args) line += " [" + a + "]";
        ParsedCommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.problem.rfind(c.problemStart, 0), 0u) << line << " gave: " << parsed.problem;
        // Messages may quote the argument, and some arguments above contain line breaks, so this
        // makes sure that the problem still stays on one line.
        EXPECT_EQ(parsed.problem.find('\n'), std::string::npos) << line;
    }
}

}  // namespace

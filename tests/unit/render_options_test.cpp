/*
 * Runs the renderer's command line parser on literal argument lists and checks the outcome: a
 * request with its fields filled in, or a problem text with the expected start. The arguments go
 * through Parse, which puts a program name in front and hands them over as main would. Defaults
 * and number spellings come first, then the choice between the double engine and the deep mode,
 * and near the end a long table of refused command lines.
 */
#include "renderer/render_options.h"

#include <gtest/gtest.h>

#include "engine/image/image.h"
#include "engine/kernels/kernel_dispatch.h"

#include <string>
#include <vector>

namespace quorrals {

namespace {

// The pointers in argv lead into the strings of args, which die when this function returns, so the
// result must hold its own copy of any text it keeps. There is no closing null pointer as in
// main's argv; the parser has only the count to go by.
ParsedCommandLine Parse(std::vector<std::string> args) {
    // This must come before the pointers are gathered: inserting moves the strings, and pointers
    // taken earlier would dangle.
    args.insert(args.begin(), "quorrals-render");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// Apart from the output name, the fields show their defaults. The default view is 3 wide and 2
// high on 600x400 pixels, which is 0.005 per pixel both ways, so the picture is not stretched.
TEST(RenderOptions, DefaultsAreTheExplorersStartingView) {
    ParsedCommandLine parsed = Parse({"-o", "x.bmp"});
    ASSERT_EQ(parsed.problem, "");
    const RenderRequest& r = parsed.request;
    EXPECT_EQ(r.action, RenderAction::Render);
    EXPECT_EQ(r.format, PictureFormat::Bmp);
    EXPECT_EQ(r.outputPath, "x.bmp");
    EXPECT_EQ(r.picture.order, WordOrder::Rgb);
    EXPECT_EQ(r.picture.width, 600u);
    EXPECT_EQ(r.picture.height, 400u);
    EXPECT_EQ(r.picture.bounds.x1, -2.0);
    EXPECT_EQ(r.picture.bounds.x2, 1.0);
    EXPECT_EQ(r.picture.bounds.y1, -1.0);
    EXPECT_EQ(r.picture.bounds.y2, 1.0);
    EXPECT_EQ(r.picture.escape.detail, 200u);
    EXPECT_TRUE(r.picture.escape.usePoint);
    EXPECT_EQ(r.picture.escape.constantReal, 0.0);
    EXPECT_EQ(r.picture.escape.constantImag, 0.0);
    EXPECT_EQ(r.threads, 0u);
    EXPECT_EQ(r.kernel, "");
}

// Several values have an unusual but valid spelling: 0.5d0 has a d for its exponent, -.25 has no
// digit before the point, --size=65535x1 is joined by an equals sign and the ending PNG is in
// capitals. Values that begin with a minus sign must not be taken for options.
TEST(RenderOptions, ReadsEveryOption) {
    ParsedCommandLine parsed = Parse({"--view", "-1.5,0.5d0,-.25,1e-1", "--size=65535x1", "--detail",
                                      "4294967295", "--constant", "-0.75,0.1", "--julia", "--threads", "7",
                                      "-o", "out/PICTURE.PNG"});
    ASSERT_EQ(parsed.problem, "");
    const RenderRequest& r = parsed.request;
    EXPECT_EQ(r.format, PictureFormat::Png);
    EXPECT_EQ(r.picture.bounds.x1, -1.5);
    EXPECT_EQ(r.picture.bounds.x2, 0.5);
    EXPECT_EQ(r.picture.bounds.y1, -0.25);
    // Equality holds only if 1e-1 is rounded to the same double as the literal 0.1, so a reader
    // that is off in the last bit fails here.
    EXPECT_EQ(r.picture.bounds.y2, 0.1);
    EXPECT_EQ(r.picture.width, 65535u);
    EXPECT_EQ(r.picture.height, 1u);
    EXPECT_EQ(r.picture.escape.detail, 4294967295u);
    EXPECT_EQ(r.picture.escape.constantReal, -0.75);
    EXPECT_EQ(r.picture.escape.constantImag, 0.1);
    EXPECT_FALSE(r.picture.escape.usePoint);
    EXPECT_EQ(r.threads, 7u);
}

TEST(RenderOptions, ReadsPostersSamplesAndMovies) {
    ParsedCommandLine parsed = Parse({"--size", "40000x26667", "--samples", "16", "-o", "poster.png"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.request.picture.width, 40000u);
    EXPECT_EQ(parsed.request.picture.height, 26667u);
    EXPECT_EQ(parsed.request.samples, 16u);
    EXPECT_EQ(Parse({"--size", "2147483647x2147483647", "-o", "x.png"}).problem, "");

    parsed = Parse({"--movie", "seahorse", "--to", "-0.7460,-0.7425,0.1305,0.13283", "--frames", "900", "--fps", "29.97"});
    ASSERT_EQ(parsed.problem, "");
    const RenderRequest& r = parsed.request;
    EXPECT_EQ(r.action, RenderAction::Movie);
    // There is no -o whose ending could choose the format; a movie request comes out as Png by
    // itself.
    EXPECT_EQ(r.format, PictureFormat::Png);
    EXPECT_EQ(r.movieFolder, "seahorse");
    EXPECT_EQ(r.movieEnd.x1, -0.7460);
    EXPECT_EQ(r.movieEnd.y2, 0.13283);
    EXPECT_EQ(r.frames, 900u);
    EXPECT_EQ(r.framesPerSecond, 29.97);
    EXPECT_EQ(Parse({"--movie", "m", "--to", "-1,0,-1,1", "--frames", "2"}).request.framesPerSecond, 30.0);
}

// The outcome depends on the machine: a kernel that is built in but that this processor cannot run
// must be refused, not quietly replaced by another.
TEST(RenderOptions, ReadsTheKernelsThisProcessorRuns) {
    for (const EscapeKernel& kernel : BuiltEscapeKernels()) {
        ParsedCommandLine parsed = Parse({"--kernel", kernel.name, "-o", "x.bmp"});
        if (kernel.supported()) {
            EXPECT_EQ(parsed.problem, "") << kernel.name;
            EXPECT_EQ(parsed.request.kernel, kernel.name);
        } else {
            // rfind with position 0 can match only at the very start, so a result of 0 means that
            // the text begins with this prefix. The tests below use the same idiom.
            EXPECT_EQ(parsed.problem.rfind("--kernel: ", 0), 0u) << kernel.name;
        }
    }
    EXPECT_EQ(Parse({"--kernel", "avx512", "-o", "x.bmp"}).problem.rfind("--kernel: expected", 0), 0u);
    EXPECT_NE(UsageText().find(std::string("(default here: ") + ActiveKernelName() + ")"), std::string::npos);
}

TEST(RenderOptions, KeepsDoublesWhileTheyResolveTheViewAndGoesDeepBeyond) {
    // Radius 0.5 about (-0.5, 0.25) on a 600x400 picture: half the height, width by aspect ratio.
    ParsedCommandLine parsed = Parse({"--center", "-0.5,0.25", "--radius", "0.5", "-o", "x.bmp"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_FALSE(parsed.request.deep);
    // Half the width is 0.5 * 600 / 400 = 0.75, hence -0.5 - 0.75 here. The four bounds are exact
    // in binary, so they can be compared without a tolerance.
    EXPECT_EQ(parsed.request.picture.bounds.x1, -1.25);
    EXPECT_EQ(parsed.request.picture.bounds.x2, 0.25);
    EXPECT_EQ(parsed.request.picture.bounds.y1, -0.25);
    EXPECT_EQ(parsed.request.picture.bounds.y2, 0.75);

    struct Case {
        std::vector<std::string> args;
        bool deep;
        int bits;  // below the point, when deep
    };
    // Has many more digits than the 17 or so that fix a double. The first row of the table keeps
    // to doubles all the same.
    const std::string longCentre = "-0.7436438870371587077806454349364257504760996232125506021,0.13182590420531229";
    // The precisions are whole 64-bit words: 128 is 2 of them, 448 is 7, 768 is 12 and 3392 is 53.
    // They follow the depth, as 1e-100 is about 2^-332 and 1e-1000 about 2^-3322. In the deep
    // --view row X1 and X2 are 1e-16 apart, less than one step of a double there, so 600 columns
    // could not be told apart.
    const Case cases[] = {
        {{"--center", longCentre, "--radius", "1e-9"}, false, 0},
        {{"--center", longCentre, "--radius", "1e-11"}, true, 128},
        {{"--center", longCentre, "--radius", "1e-100", "--size", "32x24"}, true, 448},
        {{"--center", "0,1", "--radius", "1e-1000", "--size", "32x24"}, true, 3392},
        {{"--center", "0,1", "--radius", "1e-100", "--size", "32x24", "--julia"}, true, 768},
        {{"--view", "-0.7436438870371588,-0.7436438870371587,0.1318259042053119,0.131825904205312"}, true, 128},
        {{"--view", "0.25,0.25000001,0,1e-8"}, false, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", "x.png"});
        parsed = Parse(args);
        ASSERT_EQ(parsed.problem, "") << c.args[1];
        EXPECT_EQ(parsed.request.deep, c.deep) << c.args[1] << " " << c.args.back();
        if (c.deep) {
            EXPECT_EQ(DeepPrecisionBits(parsed.request.deepView), c.bits) << c.args.back();
        }
    }
    EXPECT_NE(UsageText().find("--radius R"), std::string::npos);
}

// Every --view the renderer took before it had a deep mode is still taken, and a probe, a movie,
// --double, a detail or a constant the deep mode cannot hold keep to the double engine.
TEST(RenderOptions, KeepsTheDoubleEngineWhereTheDeepModeMayNotServe) {
    // The same view as in the test before. The first row below confirms that it is deep on its
    // own, so a false in a later row that starts with it comes from the options added.
    const std::string fine = "-0.7436438870371588,-0.7436438870371587,0.1318259042053119,0.131825904205312";
    struct Case {
        std::vector<std::string> args;
        bool deep;
    };
    // Two rows bracket the detail limit: 16777216, or 2^24, goes deep and one more falls back to
    // doubles. At radius 1e-12 pixels are 5e-15 apart, which doubles still resolve, so the
    // --center rows may fall back too. At 1e-50 such options are refused instead, because 1 +
    // 1e-50 is just 1 as a double.
    const Case cases[] = {
        {{"--view", fine, "-o", "x.png"}, true},
        {{"--view", fine, "--double", "-o", "x.png"}, false},
        {{"--view", fine, "--probe", "5,5"}, false},
        {{"--view", "-1234567.25,98765432.5,-0.00012345678,1e-300", "--probe", "5,5"}, false},
        {{"--movie", "m", "--to", fine, "--frames", "5"}, false},
        {{"--movie", "m", "--to", "-1e300,1e300,-1,1", "--frames", "3"}, false},
        {{"--view", fine, "--movie", "m", "--to", "-0.75,-0.74,0.13,0.14", "--frames", "5"}, false},
        {{"--view", fine, "--constant", "5e9,0", "-o", "x.png"}, false},
        {{"--view", fine, "--detail", "16777217", "-o", "x.png"}, false},
        {{"--view", fine, "--detail", "16777216", "-o", "x.png"}, true},
        {{"--center", "0,1", "--radius", "1e-12", "--probe", "5,5"}, false},
        {{"--center", "0,1", "--radius", "1e-12", "--double", "-o", "x.png"}, false},
        {{"--center", "0,1", "--radius", "1e-12", "--constant", "5e9,0", "-o", "x.png"}, false},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " [" + a + "]";
        const ParsedCommandLine parsed = Parse(c.args);
        ASSERT_EQ(parsed.problem, "") << line;
        EXPECT_EQ(parsed.request.deep, c.deep) << line;
    }
}

// Beyond doubles the constant is read from its text to the reference's precision, and with a
// constant (as with --julia) the reference keeps twice the bits.
TEST(RenderOptions, ReadsTheConstantOfADeepViewToItsPrecision) {
    // -0.12 has no finite binary form, so its value at full precision differs from the nearest
    // double, and the checks below can tell which of the two was read.
    ParsedCommandLine parsed = Parse({"--center", "0.375,0.0563", "--radius", "1e-20", "--julia", "--constant",
                                      "-0.12,0.74", "--size", "2x2", "-o", "x.png"});
    ASSERT_EQ(parsed.problem, "");
    ASSERT_TRUE(parsed.request.deep);
    const DeepView& view = parsed.request.deepView;
    ASSERT_TRUE(view.exactConstant);
    FixedReal expected{};
    ASSERT_TRUE(FixedFromDecimal("-0.12", view.centre.re.limbs, expected));
    EXPECT_EQ(std::vector<std::uint64_t>(view.constant.re.limb, view.constant.re.limb + expected.limbs),
              std::vector<std::uint64_t>(expected.limb, expected.limb + expected.limbs));
    // A constant that had passed through a double would give a difference of exactly 0.
    EXPECT_NE(FixedToDouble(FixedSub(view.constant.re, FixedFromDouble(-0.12, expected.limbs))), 0.0);

    // A constant without --julia also brings radius 1e-100 to 768 bits, and the d exponent is read
    // on this path too.
    parsed = Parse({"--center", "0,1", "--radius", "1e-100", "--size", "32x24", "--constant", "1d-3,0", "-o", "x.png"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_TRUE(parsed.request.deepView.exactConstant);
    EXPECT_EQ(DeepPrecisionBits(parsed.request.deepView), 768);
    // 1e-700 needs about 2325 bits, and about 4650 once doubled for the constant, as many as
    // 1e-1400 needs without one. Both are refused, while 1e-1000 with its 3392 bits is granted.
    parsed = Parse({"--center", "0,1", "--radius", "1e-700", "--constant", "0.1,0", "-o", "x.png"});
    EXPECT_EQ(parsed.problem.rfind("--radius: '1e-700' is deeper than", 0), 0u) << parsed.problem;
}

// Pixels count from 0, so 599,399 is the last one of the default 600x400 picture. A detail of 0 is
// a valid value.
TEST(RenderOptions, ReadsAProbe) {
    ParsedCommandLine parsed = Parse({"--probe", "599,399", "--detail", "0"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.request.action, RenderAction::Probe);
    EXPECT_EQ(parsed.request.probeX, 599);
    EXPECT_EQ(parsed.request.probeY, 399);
    EXPECT_EQ(parsed.request.picture.escape.detail, 0u);

    // --probe comes before --size here, so its range can be checked only after all arguments are
    // read: against the default width of 600, 65534 would be refused.
    parsed = Parse({"--probe", "65534,0", "--size", "65535x1"});
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(parsed.request.probeX, 65534);
}

TEST(RenderOptions, HelpNeedsNothingElse) {
    for (const char* flag : {"-h", "--help"}) {
        ParsedCommandLine parsed = Parse({flag});
        EXPECT_EQ(parsed.problem, "") << flag;
        EXPECT_EQ(parsed.request.action, RenderAction::Help) << flag;
    }
    EXPECT_NE(UsageText().find("--probe X,Y"), std::string::npos);
}

// Many rows sit one step past a limit, such as 17 samples, 1025 threads, crf 52 or a side of
// 2147483648. Others are well formed but clash with the rest of the line, such as --to without
// --movie. An option given twice is refused; the last one does not win.
TEST(RenderOptions, NamesTheProblemOfABadCommandLine) {
    struct Case {
        std::vector<std::string> args;
        // Only the start of the message is compared, which ties a row to the option at fault and
        // leaves the later wording free.
        const char* problemStart;
    };
    // The end view -2,1,-3,3 has the X range and the middle of the default view and counts as no
    // change, though it is taller. A radius of 0.000e-5 is zero by its digits, while 1e-1400,
    // which a double would turn into 0, is reported as too deep. Three samples each way on a width
    // of 2147483647 would make 6442450941 columns, so two options that are valid alone fail
    // together.
    const Case cases[] = {
        {{}, "give -o"},
        {{"-o", "x.bmp", "--probe", "1,1"}, "-o, --probe and --movie cannot"},
        {{"-o", "x.bmp", "--movie", "m"}, "-o, --probe and --movie cannot"},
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
        {{"--size", "600x2147483648", "-o", "x.png"}, "--size: "},
        {{"--size", "600", "-o", "x.bmp"}, "--size: "},
        {{"--size", "+600x400", "-o", "x.bmp"}, "--size: "},
        {{"--size", "600x400x1", "-o", "x.bmp"}, "--size: "},
        {{"--size", "65535x65535", "-o", "x.bmp"}, "a 65535x65535 picture does not fit in a BMP"},
        {{"--size", "65536x1", "--probe", "0,0"}, "--probe: the window is at most 65535x65535"},
        {{"--samples", "0", "-o", "x.png"}, "--samples: expected"},
        {{"--samples", "17", "-o", "x.png"}, "--samples: expected"},
        {{"--samples", "3", "--size", "2147483647x1", "-o", "x.png"}, "--samples: 3 x 3 samples"},
        {{"--movie", "", "--to", "-1,0,-1,1", "--frames", "5"}, "--movie: expected a folder"},
        {{"--movie", "m", "--frames", "5"}, "--movie needs --to"},
        {{"--movie", "m", "--to", "-1,0,-1,1"}, "--movie needs --frames"},
        {{"--movie", "m", "--to", "-1,0,-1", "--frames", "5"}, "--to: expected"},
        {{"--movie", "m", "--to", "0,-1,-1,1", "--frames", "5"}, "--to: X1 must be below X2"},
        {{"--movie", "m", "--to", "-2,1,-3,3", "--frames", "5"}, "--to: the end view must differ from the start view"},
        {{"--movie", "m", "--to", "-1,0,-1,1", "--frames", "1"}, "--frames: expected"},
        {{"--movie", "m", "--to", "-1,0,-1,1", "--frames", "5", "--fps", "0"}, "--fps: expected"},
        {{"--movie", "m", "--to", "-1,0,-1,1", "--frames", "5", "--fps", "1001"}, "--fps: expected"},
        {{"-o", "x.png", "--to", "-1,0,-1,1"}, "--to belongs to --movie"},
        {{"-o", "x.png", "--crf", "18"}, "--crf belongs to --movie"},
        {{"-o", "x.png", "--start-over"}, "--start-over belongs to --movie"},
        {{"-o", "x.png", "--drop-frames"}, "--drop-frames belongs to --movie"},
        {{"-o", "x.png", "--ease", "0.1"}, "--ease belongs to --movie"},
        {{"--movie", "m", "--to", "-1,0,-1,1", "--frames", "5", "--ease", "0"}, "--ease: expected"},
        {{"--movie", "m", "--to", "-1,0,-1,1", "--frames", "5", "--ease", "0.6"}, "--ease: expected"},
        {{"--movie", "m", "--to", "-1,0,-1,1", "--frames", "5", "--crf", "52"}, "--crf: expected"},
        {{"--movie", "m", "--to", "-1,0,-1,1", "--frames", "5", "--crf", "-1"}, "--crf: expected"},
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
        {{"--center", "0,1", "-o", "x.bmp"}, "--center and --radius go together"},
        {{"--radius", "1e-5", "-o", "x.bmp"}, "--center and --radius go together"},
        {{"--view", "-2,1,-1,1", "--center", "0,1", "--radius", "1", "-o", "x.bmp"}, "--view cannot be used"},
        {{"--center", "0,1", "--radius", "0", "-o", "x.bmp"}, "--radius: expected a decimal number above 0"},
        {{"--center", "0,1", "--radius", "0.000e-5", "-o", "x.bmp"}, "--radius: expected a decimal number above 0"},
        {{"--center", "0,1", "--radius", "-1e-5", "-o", "x.bmp"}, "--radius: expected"},
        {{"--center", "0,1", "--radius", "inf", "-o", "x.bmp"}, "--radius: expected"},
        {{"--center", "0,1", "--radius", "nan", "-o", "x.bmp"}, "--radius: expected"},
        {{"--center", "0,1", "--radius", "1e-5x", "-o", "x.bmp"}, "--radius: expected"},
        {{"--center", "0,1", "--radius", "1e99999999999", "-o", "x.bmp"}, "--radius: expected"},
        {{"--center", "0,1", "--radius", "1e30", "-o", "x.bmp"}, "--radius: 1e30 is too large"},
        {{"--center", "0,1", "--radius", "1e-1400", "-o", "x.bmp"}, "--radius: '1e-1400' is deeper than"},
        {{"--center", "0,1", "--radius", "1e-700", "--julia", "-o", "x.bmp"}, "--radius: '1e-700' is deeper than"},
        {{"--center", "0", "--radius", "1e-5", "-o", "x.bmp"}, "--center: expected RE,IM"},
        {{"--center", "0,1,2", "--radius", "1e-5", "-o", "x.bmp"}, "--center: expected RE,IM"},
        {{"--center", "x,1", "--radius", "1e-5", "-o", "x.bmp"}, "--center: expected RE,IM"},
        {{"--center", "0,1e30", "--radius", "1e-5", "-o", "x.bmp"}, "--center: each part must lie within 2^62"},
        {{"--center", "1e5000,1", "--radius", "1e-5", "-o", "x.bmp"}, "--center: each part must lie within 2^62"},
        {{"--center", "1e,1", "--radius", "1e-5", "-o", "x.bmp"}, "--center: expected RE,IM"},
        {{"-o", "pictures/.png"}, "-o: "},
        {{"-o", "/.bmp"}, "-o: "},
        {{"--center", "0,1.5.2", "--radius", "1e-5", "-o", "x.bmp"}, "--center: expected RE,IM"},
        {{"--center", "0,1", "--radius", "1e-50", "--detail", "16777217", "-o", "x.bmp"}, "--detail: beyond double"},
        {{"--center", "0,1", "--radius", "1e-50", "--probe", "1,1"}, "--probe: the view lies beyond"},
        {{"--center", "0,1", "--radius", "1e-50", "--double", "-o", "x.png"}, "--double: the view lies beyond"},
        {{"--center", "0,1", "--radius", "1e-50", "--constant", "1e10,0", "-o", "x.bmp"}, "--constant: beyond double"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.args) line += " [" + a + "]";
        ParsedCommandLine parsed = Parse(c.args);
        EXPECT_EQ(parsed.problem.rfind(c.problemStart, 0), 0u) << line << " gave: " << parsed.problem;
        // A message must stay on one line even when the argument it is about holds a line break,
        // as one of the -o names in the table does.
        EXPECT_EQ(parsed.problem.find('\n'), std::string::npos) << line;
    }
}

}  // namespace

}  // namespace quorrals

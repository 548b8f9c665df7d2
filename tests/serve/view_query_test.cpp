/*
 * Runs ParseViewQuery on query strings and ParseServeOptions on argument lists, and compares what
 * comes back with literal values. Both parsers return a struct whose problem string is empty on
 * success and otherwise holds the message, so one comparison covers acceptance, refusal and
 * wording. Two cases pass the parsed query on to RendererCommandLine, which ties the defaults and
 * number texts to the renderer's options. The tests share no state and need neither a server nor a
 * renderer process.
 */
#include "serve/view_query.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/serve_options.h"

namespace quorrals {

namespace {

// The escaped comma (%2C) must be decoded before the centre is split into its two parts. Centre,
// radius and constant are compared as text: 1e-100 has to reach the command line as it was
// written, not rounded through a double.
TEST(ViewQuery, GoodQueriesAreReadWhole) {
    const ParsedQuery parsed =
        ParseViewQuery("c=-0.75%2C0.1&r=1e-100&s=640x480&d=5000&n=2&j=-0.8,0.156&p=page-1_A&q=42", kViewLimits);
    ASSERT_EQ(parsed.problem, "");
    const ViewQuery& q = parsed.query;
    EXPECT_EQ(q.centreRe, "-0.75");
    EXPECT_EQ(q.centreIm, "0.1");
    EXPECT_EQ(q.radius, "1e-100");
    EXPECT_EQ(q.width, 640u);
    EXPECT_EQ(q.height, 480u);
    EXPECT_EQ(q.detail, 5000u);
    EXPECT_EQ(q.samples, 2u);
    EXPECT_TRUE(q.julia);
    EXPECT_EQ(q.constantRe, "-0.8");
    EXPECT_EQ(q.constantIm, "0.156");
    EXPECT_EQ(q.page, "page-1_A");
    EXPECT_EQ(q.sequence, 42u);
    // The pixel is optional and has its own flag, since 0,0 is itself a valid pixel and cannot
    // stand for "none given".
    EXPECT_FALSE(q.hasPixel);
    // The same arguments quorrals-render is given for that picture.
    EXPECT_EQ(RendererCommandLine(q, "quorrals-render", "x.png"),
              "quorrals-render --center -0.75,0.1 --radius 1e-100 --size 640x480 --detail 5000 --julia --constant "
              "-0.8,0.156 --samples 2 -o x.png");
}

// Options the query leaves unset are left out of the command: no --julia, --constant or --samples
// appears here, while --detail is written out with its default of 200.
TEST(ViewQuery, EmptyQueryIsTheDefaultView) {
    const ParsedQuery parsed = ParseViewQuery("", kViewLimits);
    ASSERT_EQ(parsed.problem, "");
    EXPECT_EQ(RendererCommandLine(parsed.query, "r", "x.png"),
              "r --center -0.5,0 --radius 1 --size 600x400 --detail 200 -o x.png");
}

TEST(ViewQuery, EdgesOfTheLimits) {
    // The limit counts characters, not digits. With a maximum of 1500 this is 1497 ones, so "0."
    // makes a number of 1499 characters and "-0." one of exactly 1500.
    const std::string digits(kViewLimits.maxDigits - 3, '1');
    // Pixels count from zero, so 4095 is the last one of a 4096 wide picture. The last entry shows
    // that empty pieces between ampersands are skipped, and "5E+3" that a plus is accepted in the
    // exponent, though not in front of a number.
    for (const std::string& good : std::vector<std::string>{"s=4096x4096&x=4095&y=4095", "s=1x1&x=0&y=0", "d=0", "d=16777216", "n=4",
                                   "c=0." + digits + ",-0." + digits, "r=0.0001", "r=5E+3", "&&c=0,0&"}) {
        EXPECT_EQ(ParseViewQuery(good, kViewLimits).problem, "") << good;
    }
    // Both values are beyond kViewLimits, which stops at 4096 and 4, so this passes only if the
    // parser takes its limits from the argument.
    EXPECT_EQ(ParseViewQuery("s=16384x100&n=16", kPosterLimits).problem, "");
}

TEST(ViewQuery, BadQueriesSayWhatIsWrongInOneLine) {
    // One character over the limit. The message quotes only the first 40 characters of a long
    // value, followed by three dots.
    const std::string longNumber(kViewLimits.maxDigits + 1, '1');
    // Messages are compared whole, so a change of wording has to be made here too. The last row
    // decodes %0A to a line break, which is quoted as a question mark to keep the message on one
    // line. The twenty-digit size must be refused, not wrapped round to a small number.
    const struct {
        std::string query;
        std::string problem;
    } cases[] = {
        {"c=1", "c: expected RE,IM as two decimal numbers of at most 1500 characters, got '1'"},
        {"c=1,2,3", "c: expected RE,IM as two decimal numbers of at most 1500 characters, got '1,2,3'"},
        {"c=0x1,0", "c: expected RE,IM as two decimal numbers of at most 1500 characters, got '0x1,0'"},
        {"c=" + longNumber + ",0", "c: expected RE,IM as two decimal numbers of at most 1500 characters, got '" +
                                       std::string(40, '1') + "...'"},
        {"c=+1,0", "c: expected RE,IM as two decimal numbers of at most 1500 characters, got '+1,0'"},
        {"c=1e1234567,0", "c: expected RE,IM as two decimal numbers of at most 1500 characters, got '1e1234567,0'"},
        {"r=0", "r: expected a decimal number above 0, got '0'"},
        {"r=-1", "r: expected a decimal number above 0, got '-1'"},
        {"r=0.00e5", "r: expected a decimal number above 0, got '0.00e5'"},
        {"r=1.", "r: expected a decimal number above 0, got '1.'"},
        {"r=nan", "r: expected a decimal number above 0, got 'nan'"},
        {"s=4097x10", "s: expected WxH with each from 1 to 4096, got '4097x10'"},
        {"s=0x10", "s: expected WxH with each from 1 to 4096, got '0x10'"},
        {"s=10X10", "s: expected WxH with each from 1 to 4096, got '10X10'"},
        {"s=99999999999999999999x1", "s: expected WxH with each from 1 to 4096, got '99999999999999999999x1'"},
        {"d=16777217", "d: expected a detail from 0 to 16777216, got '16777217'"},
        {"d=-1", "d: expected a detail from 0 to 16777216, got '-1'"},
        {"n=5", "n: expected samples from 1 to 4, got '5'"},
        {"n=0", "n: expected samples from 1 to 4, got '0'"},
        {"j=1", "j: expected the Julia constant RE,IM as two decimal numbers, got '1'"},
        {"p=a/b", "p: expected a page name of 1 to 64 letters, digits, - or _, got 'a/b'"},
        {"p=" + std::string(65, 'a'), "p: expected a page name of 1 to 64 letters, digits, - or _, got '" +
                                          std::string(40, 'a') + "...'"},
        {"q=x", "q: expected a request number, got 'x'"},
        {"x=1", "x and y go together"},
        {"s=10x10&x=10&y=0", "x, y: 10,0 lies outside the 10x10 picture"},
        {"d=1&d=2", "d: given more than once"},
        {"path=/etc/passwd", "unknown parameter 'path'"},
        {"cc=1", "unknown parameter 'cc'"},
        {"c", "expected NAME=VALUE, got 'c'"},
        {"c=1%2", "broken percent escape in 'c=1%2'"},
        {"c=1%zz,0", "broken percent escape in 'c=1%zz,0'"},
        {"c=1%0A,0", "c: expected RE,IM as two decimal numbers of at most 1500 characters, got '1?,0'"},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseViewQuery(c.query, kViewLimits).problem, c.problem) << c.query;
}

TEST(ServeOptions, CommandLine) {
    const struct {
        // Starts with the program name, as argv does, but has no null pointer after the last
        // entry. The row ending in "--threads" therefore relies on the parser checking the count
        // before it reads a value.
        std::vector<const char*> arguments;
        std::string host;
        int port;
        std::string problem;
    } cases[] = {
        {{"quorrals-serve"}, "127.0.0.1", 8080, ""},
        {{"quorrals-serve", "--port", "0"}, "127.0.0.1", 0, ""},
        {{"quorrals-serve", "--listen", "0.0.0.0:9000"}, "0.0.0.0", 9000, ""},
        {{"quorrals-serve", "--listen", "[::1]:80"}, "::1", 80, ""},
        {{"quorrals-serve", "--listen", "localhost:80"}, "", 0, "--listen: unexpected value 'localhost:80' (see --help)"},
        {{"quorrals-serve", "--port", "65536"}, "", 0, "--port: unexpected value '65536' (see --help)"},
        {{"quorrals-serve", "--threads"}, "", 0, "--threads needs a value"},
        {{"quorrals-serve", "--root", "/"}, "", 0, "unknown option '--root' (see --help)"},
    };
    for (const auto& c : cases) {
        const ParsedServeOptions parsed = ParseServeOptions(static_cast<int>(c.arguments.size()), c.arguments.data());
        EXPECT_EQ(parsed.problem, c.problem);
        // Rows that expect a problem hold an empty host and port 0 as fillers, which are not
        // compared.
        if (c.problem.empty()) {
            EXPECT_EQ(parsed.options.host, c.host);
            EXPECT_EQ(parsed.options.port, c.port);
        }
    }
}

}  // namespace

}  // namespace quorrals

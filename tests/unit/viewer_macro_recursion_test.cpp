/*
 * Runs FindRecursiveMacro over small shader texts and two very long ones, and checks the macro
 * name and line it reports. A result needs both a loop among the definitions in force and a use
 * that leads into it; otherwise the optional stays empty. The last test covers the message built
 * from such a result.
 */
#include "viewer/render/macro_recursion.h"

#include <gtest/gtest.h>

#include <string>

namespace quorrals {

namespace {

TEST(MacroRecursion, FindsTheFirstUseOfAMacroThatReachesItself) {
    struct Case {
        const char* text;
        const char* name;  // null: none found
        int line;
    };
    // The line is that of the use, counted in the raw text, so continued lines and comments
    // spanning lines still count. The name is the macro used, even when the loop lies beyond it: A
    // leads to B, B repeats itself, and A is reported. Definitions apply as they stand at the use,
    // so a loop closed later or broken by #undef does not count. A name in #if is a use, but in
    // #ifdef or defined it is not.
    const Case cases[] = {
        {"#define A A\nmov r0, A\n", "A", 2},
        {"#define A B\n#define B A\nps_2_x\nmov r0, A\n", "A", 4},
        {"#define A B C\n#define C D\n#define D A\nmov r0, c0\nmov r1, B\nmov r2, A\n", "A", 6},
        {"#define f(x) g(x)\n#define g(y) f(y)\nmov r0, f(c0)\n", "f", 3},
        {"#define A B\n#define B B\nmov r0, A\n", "A", 3},  // the loop lies further on
        {"#define A \\\n  A\nmov r0, A\n", "A", 3},         // continued definition
        {"#define A A\n#if A\n#endif\n", "A", 2},
        {"#define A B\n\n/* two\nlines */ mov r0, B\n#define B A\nmov r0, A\n", "A", 6},
        // None: defined but unused, used before or after it was a loop, names that are not uses.
        {"#define A B\n#define B A\nps_2_x\nmov oC0, c0\n", nullptr, 0},
        {"#define B A\nmov r0, B\n#define A B\n", nullptr, 0},
        {"#define A B\n#define B A\n#undef B\nmov r0, A\n", nullptr, 0},
        {"#define A A\n#ifdef A\n#endif\n#if defined(A) || defined A\n#endif\n", nullptr, 0},
        {"#define A A\n// mov r0, A\n/* A */ #include \"A\"\n", nullptr, 0},
        {"#define f(A) A\nmov r0, f(c0)\n", nullptr, 0},  // a parameter is no mention
        {"#define e5 e5\ndef c0, 1e5, 0x1e5, 2.5e5, 0\n", nullptr, 0},
        {"#define A r0\n#define B A\nmov oC0, B\n", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case& c : cases) {
        std::optional<RecursiveMacro> found = FindRecursiveMacro(c.text);
        if (!c.name) {
            // found is dereferenced only while a failure message is built, when it holds a value.
            EXPECT_FALSE(found) << c.text << "found " << found->name;
            continue;
        }
        ASSERT_TRUE(found) << c.text;
        EXPECT_EQ(found->name, c.name) << c.text;
        EXPECT_EQ(found->line, c.line) << c.text;
    }
}

// A long chain of definitions that ends, and one that loops at its far end.
TEST(MacroRecursion, LongChainsNeedNoDeepRecursion) {
    // M0 leads through 50000 links to M50000, which has no definition at first. One nested call
    // per link could exhaust the stack.
    std::string text;
    const int length = 50000;
    for (int i = 0; i < length; ++i) text += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    EXPECT_FALSE(FindRecursiveMacro(text + "mov r0, M0\n"));
    std::optional<RecursiveMacro> found = FindRecursiveMacro(text + "#define M" + std::to_string(length) + " M0\nmov r0, M0\n");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->line, length + 2);
}

TEST(MacroRecursion, MessageNamesFileLineAndMacro) {
    EXPECT_EQ(RecursiveMacroMessage("QuorralPixelShader.ps", {"A", 4}),
              "QuorralPixelShader.ps(4): the macro A expands into itself without end");
}

}  // namespace

}  // namespace quorrals

/*
 * Checks how IncludePath places an included name relative to the including file, and where
 * IncludeAllowed stops nesting and file count.
 */
#include "viewer/render/include_rules.h"

#include <gtest/gtest.h>

namespace quorrals {

namespace {

TEST(IncludeRules, NamesAreFoundBesideTheIncludingFile) {
    struct Case {
        const char* includingFile;
        const char* name;
        const char* path;
    };
    // A rooted name ignores the including file's folder. Slashes become backslashes, but ".." is
    // kept: "../top.inc" from lib\colour.inc gives lib\..\top.inc.
    const Case cases[] = {
        {"", "QuorralPixelShader.ps", "QuorralPixelShader.ps"},
        {"QuorralPixelShader.ps", "other.inc", "other.inc"},
        {"QuorralPixelShader.ps", "lib/colour.inc", "lib\\colour.inc"},
        {"lib\\colour.inc", "bands.inc", "lib\\bands.inc"},
        {"lib\\colour.inc", "../top.inc", "lib\\..\\top.inc"},
        {"lib/colour.inc", "C:\\shaders\\a.inc", "C:\\shaders\\a.inc"},
        {"lib\\colour.inc", "/shaders/a.inc", "\\shaders\\a.inc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IncludePath(c.includingFile, c.name), c.path) << c.includingFile << " + " << c.name;
    }
}

// The depth limit is inclusive and the count limit exclusive: a depth equal to kMaxIncludeDepth
// passes, a count equal to kMaxIncludedFiles does not.
TEST(IncludeRules, DepthAndCountAreBounded) {
    EXPECT_TRUE(IncludeAllowed(1, 0));
    EXPECT_TRUE(IncludeAllowed(kMaxIncludeDepth, kMaxIncludedFiles - 1));
    EXPECT_FALSE(IncludeAllowed(kMaxIncludeDepth + 1, 0));
    EXPECT_FALSE(IncludeAllowed(2, kMaxIncludedFiles));
}

}  // namespace

}  // namespace quorrals

// The strict profile check: the first line the lenient reader would drop or
// misread is named, with its number; what the reader means passes.
#include "platform/profile_check.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/temp_files.h"
#include "platform/profile.h"

namespace {

bool KnownKey(std::string_view key) { return SameProfileName(key, "MaxGap") || SameProfileName(key, "RLS"); }

struct CheckCase {
    const char* name;
    const char* text;
    int32_t line;      // 0: the text passes
    const char* what;  // part of the reason
};

TEST(ProfileCheck, NamesTheFirstLineTheReaderWouldNotMean) {
    const CheckCase cases[] = {
        {"empty", "", 0, ""},
        {"keys, comments, blanks, bom, other sections",
         "\xEF\xBB\xBF; comment\n\n[Parameters]\nmaxgap = 20\r\n RLS=\n[Other]\nAnything=1\n", 0, ""},
        {"no '='", "[Parameters]\nMaxGap 20\n", 2, "no '=' in 'MaxGap 20'"},
        {"unknown key", "[Parameters]\nMaxGpa=20\n", 2, "no profile key called 'MaxGpa'"},
        {"unknown key in another section passes", "[Other]\nMaxGpa=20\n", 0, ""},
        {"key before any section", "MaxGap=20\n[Parameters]\n", 1, "before any [section]"},
        {"unclosed section", "[Parameters\nMaxGap=20\n", 1, "no ']'"},
        {"text after the section", "[Parameters] x\n", 1, "text after ']'"},
        {"empty key", "[Parameters]\n=3\n", 2, "no key before '='"},
        {"first of two faults", "[Parameters]\nRLS=1\nbad\nworse\n", 3, "'bad'"},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileProblem problem;
        const bool ok = CheckProfileText(c.text, "Parameters", KnownKey, problem);
        EXPECT_EQ(ok, c.line == 0);
        if (c.line != 0) {
            EXPECT_EQ(problem.line, c.line);
            EXPECT_NE(problem.what.find(c.what), std::string::npos) << problem.what;
        }
    }
}

TEST(ProfileCheck, AFileThatCannotBeReadIsLineZero) {
    fixtures::TempDir dir;
    ProfileProblem problem;
    EXPECT_FALSE(CheckProfileFile(dir.Path("missing.ini"), "Parameters", KnownKey, problem));
    EXPECT_EQ(problem.line, 0);
}

}  // namespace

// The profile reader on small files: names without regard to case, white space,
// quotes, comments, first match wins, defaults key by key, long values.
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "fixtures/temp_files.h"

namespace {

// Feeds small profile texts to the reader, from files and from memory, and checks the value that
// comes back for a section and key. The table holds one rule per row and runs each as its own
// test. The later tests cover missing files, very long values and reloading, then the number
// parser alone and behind a key lookup. A fallback is passed with each lookup, and what counts as
// missing differs between strings and numbers.
struct LookupCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

// The fallback in these lookups is the word default, so rows expecting it show that nothing was
// found. Sections of the same name are not merged: in first_section_wins, B stands only in the
// second one and is not seen. A quote pair is dropped only when both ends match. The first column
// becomes the test name, so it must be unique and use only letters, digits and underscores.
const LookupCase kLookups[] = {
    {"plain", "[Parameters]\nRLS=1\n", "Parameters", "RLS", "1"},
    {"section_case", "[PARAMETERS]\nRLS=1\n", "parameters", "RLS", "1"},
    {"key_case", "[Parameters]\nmaxlinewidth=12\n", "Parameters", "MaxLineWidth", "12"},
    {"blanks_around", "  [ Parameters ]  \n\t MaxGap \t=\t 20  \n", "Parameters", "MaxGap", "20"},
    {"crlf", "[Parameters]\r\nRLS=0\r\nMaxGap=9\r\n", "Parameters", "RLS", "0"},
    {"double_quotes", "[Parameters]\nName=\" spaced value \"\n", "Parameters", "Name", " spaced value "},
    {"single_quotes", "[Parameters]\nName='x'\n", "Parameters", "Name", "x"},
    {"unmatched_quote_kept", "[Parameters]\nName=\"x\n", "Parameters", "Name", "\"x"},
    {"mixed_quotes_kept", "[Parameters]\nName=\"x'\n", "Parameters", "Name", "\"x'"},
    {"comment_line", "[Parameters]\n;RLS=0\nRLS=1\n", "Parameters", "RLS", "1"},
    {"indented_comment", "[Parameters]\n   ; RLS=0\n", "Parameters", "RLS", "default"},
    // Only whole lines are comments: the text after a ';' in a value stays.
    {"semicolon_in_value", "[Parameters]\nRLS=1 ; on\n", "Parameters", "RLS", "1 ; on"},
    {"first_key_wins", "[Parameters]\nMaxGap=1\nMaxGap=2\n", "Parameters", "MaxGap", "1"},
    {"first_section_wins", "[Parameters]\nA=1\n[parameters]\nA=2\nB=3\n", "Parameters", "B", "default"},
    {"other_section_ignored", "[Other]\nRLS=0\n[Parameters]\nX=1\n", "Parameters", "RLS", "default"},
    {"key_before_any_section", "RLS=0\n[Parameters]\n", "Parameters", "RLS", "default"},
    {"missing_section", "[Other]\nRLS=0\n", "Parameters", "RLS", "default"},
    {"empty_value", "[Parameters]\nRLS=\n", "Parameters", "RLS", ""},
    {"equals_in_value", "[Parameters]\nK=a=b\n", "Parameters", "K", "a=b"},
    {"no_newline_at_end", "[Parameters]\nK=v", "Parameters", "K", "v"},
    {"byte_order_mark", "\xEF\xBB\xBF[Parameters]\nK=v\n", "Parameters", "K", "v"},
    {"empty_file", "", "Parameters", "K", "default"},
};

class ProfileLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(ProfileLookup, ReadsValueFromFile) {
    const LookupCase& c = GetParam();
    fixtures::TempDir dir;
    const std::string path = dir.Write("form.ini", c.text);
    EXPECT_EQ(ReadProfileString(path, c.section, c.key, "default"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Profile, ProfileLookup, ::testing::ValuesIn(kLookups),
                         [](const ::testing::TestParamInfo<LookupCase>& i) { return std::string(i.param.name); });

TEST(Profile, MissingFileGivesDefaultsKeyByKey) {
    fixtures::TempDir dir;
    const std::string path = dir.Path("absent.ini");
    EXPECT_EQ(ReadProfileString(path, "Parameters", "RLS", "1"), "1");
    EXPECT_EQ(ReadProfileInt(path, "Parameters", "MaxGap", 15), 15);
    EXPECT_EQ(ReadProfileString("", "Parameters", "RLS", "d"), "d");
}

// The fallback is decided for each key: finding the section, or another key in it, does not turn
// absent keys into empty values.
TEST(Profile, PresentKeysDoNotHideDefaultsOfOthers) {
    CProfileFile p;
    p.LoadText("[Parameters]\nRLS=0\n");
    EXPECT_EQ(p.GetString("Parameters", "RLS", "1"), "0");
    EXPECT_EQ(p.GetString("Parameters", "FilterSmallDSCC", "1"), "1");
    EXPECT_EQ(p.GetInt("Parameters", "MaxGap", 15), 15);
}

TEST(Profile, ValueLongerThanAnyBufferIsReadWhole) {
    const std::string longValue(100000, 'x');
    fixtures::TempDir dir;
    // The key after the long line shows that reading goes on at the right place and that no piece
    // of the long value is taken for a line of its own.
    const std::string path = dir.Write("form.ini", "[Parameters]\nK=" + longValue + "\nNext=2\n");
    EXPECT_EQ(ReadProfileString(path, "Parameters", "K", ""), longValue);
    EXPECT_EQ(ReadProfileInt(path, "Parameters", "Next", 0), 2);
    // A long run of digits saturates instead of wrapping.
    const std::string digits = "[Parameters]\nN=" + std::string(5000, '9') + "\n";
    EXPECT_EQ(ReadProfileInt(dir.Write("digits.ini", digits), "Parameters", "N", 0),
              std::numeric_limits<int32_t>::max());
}

TEST(Profile, ReloadReplacesEarlierContent) {
    CProfileFile p;
    p.LoadText("[Parameters]\nK=1\n");
    p.LoadText("[Parameters]\nL=2\n");
    EXPECT_EQ(p.GetString("Parameters", "K", "none"), "none");
    EXPECT_EQ(p.GetString("Parameters", "L", "none"), "2");
    fixtures::TempDir dir;
    // A failed load also discards what was there before, so after it the lookups give fallbacks
    // and not values of the earlier text.
    EXPECT_FALSE(p.Load(dir.Path("absent.ini")));
    EXPECT_EQ(p.GetString("Parameters", "L", "none"), "none");
}

struct IntCase {
    const char* text;
    int32_t expected;
};

TEST(ProfileInt, OptionalSignThenLeadingDigits) {
    // Digits must follow the sign at once, so "+-3" and "- 3" give 0, and parsing stops at the
    // first other character: "3.9" gives 3. Values out of range stop at the nearest limit:
    // 2147483648 is one too many and gives 2147483647, while -2147483648 still fits. Leading zeros
    // do not count towards overflow, however many there are.
    const IntCase cases[] = {
        {"42", 42},
        {"  17", 17},
        {"+8", 8},
        {"-12", -12},
        {"12px", 12},
        {"3.9", 3},
        {"wide", 0},
        {"", 0},
        {"-", 0},
        {"+-3", 0},
        {"- 3", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999", std::numeric_limits<int32_t>::min()},
        {"0000000000000000000000000000000000000007", 7},
    };
    for (const IntCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseProfileInt(c.text), c.expected);
    }
}

// Text without digits is a value and gives 0, while an empty value gives the fallback. GetString
// differs here: for an empty value it returns the empty string, as the empty_value row shows.
TEST(ProfileInt, KeyValueParsedEmptyValueGivesFallback) {
    CProfileFile p;
    p.LoadText("[Parameters]\nA=20 pixels\nB=none\nC=\nD=\"7\"\n");
    EXPECT_EQ(p.GetInt("Parameters", "A", 15), 20);
    EXPECT_EQ(p.GetInt("Parameters", "B", 15), 0);   // no digits
    EXPECT_EQ(p.GetInt("Parameters", "C", 15), 15);  // present but empty: as missing
    EXPECT_EQ(p.GetInt("Parameters", "D", 15), 7);   // quotes dropped first
    // A negative fallback comes back unchanged.
    EXPECT_EQ(p.GetInt("parameters", "missing", -4), -4);
}

}  // namespace

// The detection parameters from the profile: defaults key by key, number and
// switch parsing, "MaxGap", and where the file is looked up.
#include "detect/detect_params.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <limits>
#include <string>

#include "detect/frame_detector.h"
#include "fixtures/temp_files.h"
#include "platform/profile.h"

namespace {

DirLineParams FromText(const std::string& text) {
    CProfileFile p;
    p.LoadText(text);
    return ParametersFrom(SettingsFromProfile(p));
}

// The numbers are spelled out here instead of being taken from a default-built DirLineParams, so a
// changed default shows up as a failure.
void ExpectDefaults(const DirLineParams& p) {
    EXPECT_EQ(p.valleyGrayDepth, 30);
    EXPECT_EQ(p.minHorLineLength, 0);
    EXPECT_EQ(p.minVerLineLength, 0);
    EXPECT_EQ(p.maxLineWidth, 14);
    EXPECT_EQ(p.filterSmallDscc, 1);
    EXPECT_EQ(p.rls, 1);
    EXPECT_EQ(p.hasSlantLine, 0);
    EXPECT_EQ(p.maxGap, 15);
}

TEST(DetectParams, MissingFileGivesEveryDefault) {
    fixtures::TempDir dir;
    ExpectDefaults(ReadParametersFrom(dir.Path("form.ini")));
    ExpectDefaults(FromText("[Other]\nRLS=0\nMaxGap=3\n"));  // no "Parameters" section
    ExpectDefaults(ReadParametersFrom(dir.Path("")));          // a directory cannot be read
}

// One row of the key table. The pointer to member lets a single test body check whichever field
// the row names; `name` becomes the test's suffix, so it must be unique and hold only letters,
// digits and underscores.
struct KeyCase {
    const char* name;
    const char* line;
    int32_t DirLineParams::*field;
    int32_t expected;
};

// An empty value differs by key: MaxLineWidth= gives 0, while MaxGap= falls back to 15. A switch
// is on only when its text, trimmed and unquoted, is exactly "1": '1' in quotes counts, but "1 ;
// on" does not, because ';' starts a comment only at the beginning of a line and so stays part of
// the value.
const KeyCase kKeys[] = {
    {"valley", "ValleyGrayDepth=45", &DirLineParams::valleyGrayDepth, 45},
    {"min_hor", "MinHorLineLength=120", &DirLineParams::minHorLineLength, 120},
    {"min_ver", "minverlinelength = 80", &DirLineParams::minVerLineLength, 80},
    {"width_with_unit", "MaxLineWidth=12px", &DirLineParams::maxLineWidth, 12},
    {"width_word", "MaxLineWidth=wide", &DirLineParams::maxLineWidth, 0},
    {"width_empty", "MaxLineWidth=", &DirLineParams::maxLineWidth, 0},
    {"width_negative", "MaxLineWidth=-3", &DirLineParams::maxLineWidth, -3},
    {"width_quoted", "MaxLineWidth=\"16\"", &DirLineParams::maxLineWidth, 16},
    // Longer than any conversion buffer: read and parsed whole.
    {"width_long_digits", "MaxLineWidth=000000000000000000000000000000000012", &DirLineParams::maxLineWidth, 12},
    {"valley_saturates", "ValleyGrayDepth=99999999999999999999999", &DirLineParams::valleyGrayDepth,
     std::numeric_limits<int32_t>::max()},
    {"rls_off", "RLS=0", &DirLineParams::rls, 0},
    {"rls_on", "RLS=1", &DirLineParams::rls, 1},
    {"rls_yes", "RLS=yes", &DirLineParams::rls, 0},
    {"rls_empty", "RLS=", &DirLineParams::rls, 0},
    {"rls_one_with_text", "RLS=1 ; on", &DirLineParams::rls, 0},
    {"rls_quoted_one", "RLS='1'", &DirLineParams::rls, 1},
    {"filter_off", "FilterSmallDSCC=0", &DirLineParams::filterSmallDscc, 0},
    {"slant_on", "HasSlantLine=1", &DirLineParams::hasSlantLine, 1},
    {"slant_two", "HasSlantLine=2", &DirLineParams::hasSlantLine, 0},
    {"gap", "MaxGap=20", &DirLineParams::maxGap, 20},
    {"gap_text", "MaxGap=abc", &DirLineParams::maxGap, 0},
    {"gap_empty", "MaxGap=", &DirLineParams::maxGap, 15},
    {"gap_trailing", "MaxGap=25 pixels", &DirLineParams::maxGap, 25},
    {"gap_saturates", "MaxGap=-99999999999", &DirLineParams::maxGap, std::numeric_limits<int32_t>::min()},
};

class DetectParamsKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DetectParamsKey, SetsItsFieldOnly) {
    const KeyCase& c = GetParam();
    // The section is written in lower case here and capitalised in other tests, so each row also
    // relies on names matching without regard to case.
    const DirLineParams p = FromText(std::string("[parameters]\n") + c.line + "\n");
    EXPECT_EQ(p.*c.field, c.expected);
    // Every other field keeps its default.
    DirLineParams expected = FromText("");
    // Starting from the defaults and patching the tested field lets the eight comparisons below
    // run without an exception for it. For "gap", maxGap must be 20 and the other seven must be
    // untouched.
    expected.*c.field = c.expected;
    EXPECT_EQ(p.valleyGrayDepth, expected.valleyGrayDepth);
    EXPECT_EQ(p.minHorLineLength, expected.minHorLineLength);
    EXPECT_EQ(p.minVerLineLength, expected.minVerLineLength);
    EXPECT_EQ(p.maxLineWidth, expected.maxLineWidth);
    EXPECT_EQ(p.filterSmallDscc, expected.filterSmallDscc);
    EXPECT_EQ(p.rls, expected.rls);
    EXPECT_EQ(p.hasSlantLine, expected.hasSlantLine);
    EXPECT_EQ(p.maxGap, expected.maxGap);
}

INSTANTIATE_TEST_SUITE_P(Keys, DetectParamsKey, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// Sets or removes QUILLET_PROFILE for one test and restores it afterwards.
class ProfileEnvironment : public ::testing::Test {
protected:
    // The environment variable and the path override are process-wide, so a value left behind
    // would leak into later tests.
    void SetUp() override {
        const char* old = std::getenv("QUILLET_PROFILE");
        // Unset and set-but-empty are different states to restore, which the saved string alone
        // could not tell apart.
        hadOld = old != nullptr;
        if (hadOld) {
            // Copied into a string because a later setenv or unsetenv may invalidate the pointer
            // getenv returned.
            oldValue = old;
        }
        // An empty path removes the override, which would otherwise win over the variable these
        // tests set.
        SetProfilePath("");
    }
    // Runs after a failed assertion too, so the saved environment comes back either way.
    void TearDown() override {
        if (hadOld) {
            setenv("QUILLET_PROFILE", oldValue.c_str(), 1);
        } else {
            unsetenv("QUILLET_PROFILE");
        }
        SetProfilePath("");
    }
    bool hadOld = false;
    std::string oldValue;
};

// Each step leaves the weaker source in place while adding a stronger one, so the result shows
// precedence and not just presence. Clearing the override at the end uncovers the variable's value
// again.
TEST_F(ProfileEnvironment, PathComesFromOverrideThenEnvironmentThenCurrentDirectory) {
    // SetUp saves the variable but does not remove it, so a value from the calling shell could
    // still be there.
    unsetenv("QUILLET_PROFILE");
    EXPECT_EQ(ProfilePath(), "form.ini");
    setenv("QUILLET_PROFILE", "", 1);
    EXPECT_EQ(ProfilePath(), "form.ini");  // set but empty
    setenv("QUILLET_PROFILE", "/tmp/some/profile.ini", 1);
    EXPECT_EQ(ProfilePath(), "/tmp/some/profile.ini");
    SetProfilePath("/elsewhere/form.ini");
    EXPECT_EQ(ProfilePath(), "/elsewhere/form.ini");
    SetProfilePath("");
    EXPECT_EQ(ProfilePath(), "/tmp/some/profile.ini");
}

// The path stays the same while the content goes from 20 to 7 to no file at all, so a cached
// result would show as a stale number; the last read gives the default, 15.
TEST_F(ProfileEnvironment, FileIsReadAfreshAtEveryCall) {
    fixtures::TempDir dir;
    const std::string path = dir.Write("form.ini", "[Parameters]\nMaxGap=20\n");
    setenv("QUILLET_PROFILE", path.c_str(), 1);
    EXPECT_EQ(ReadParametersFrom(ProfilePath()).maxGap, 20);
    dir.Write("form.ini", "[Parameters]\nMaxGap=7\n");
    EXPECT_EQ(ReadParametersFrom(ProfilePath()).maxGap, 7);
    std::filesystem::remove(path);
    EXPECT_EQ(ReadParametersFrom(ProfilePath()).maxGap, 15);
}

// Both files set the same key to different values, neither of them the default 14, so the number
// read tells which file was used.
TEST_F(ProfileEnvironment, DetectorReadsTheEnvironmentsFileOrFormIniInTheCurrentDirectory) {
    fixtures::TempDir dir;
    const std::string path = dir.Write("custom.ini", "[Parameters]\nMaxLineWidth=9\n");
    dir.Write("form.ini", "[Parameters]\nMaxLineWidth=11\n");
    CFrameDetector det;
    setenv("QUILLET_PROFILE", path.c_str(), 1);
    det.ReadParameters();
    EXPECT_EQ(det.params.maxLineWidth, 9);

    unsetenv("QUILLET_PROFILE");
    const std::filesystem::path oldCwd = std::filesystem::current_path();
    // The fallback name "form.ini" is relative, so it resolves against the working directory. That
    // directory is process-wide too and is put back right after the read, before the result is
    // checked.
    std::filesystem::current_path(dir.Path(""));
    det.ReadParameters();
    std::filesystem::current_path(oldCwd);
    EXPECT_EQ(det.params.maxLineWidth, 11);
}

TEST_F(ProfileEnvironment, DetectorSourceOverridesWinKeyByKeyOverItsOwnFile) {
    fixtures::TempDir dir;
    const std::string path = dir.Write("own.ini", "[parameters]\nMaxGap=20\nMaxLineWidth=9\n");
    // The environment's file sets MaxGap to 3, a value found in neither the detector's own file
    // (20) nor the overrides (7), so a wrong source would be visible.
    setenv("QUILLET_PROFILE", dir.Write("env.ini", "[Parameters]\nMaxGap=3\n").c_str(), 1);
    CFrameDetector det;
    det.profileSource.path = path;
    // The spellings differ from the file's on purpose: "maxgap" must still replace MaxGap, and " 7
    // " must be trimmed before it is parsed.
    det.profileSource.overrides = {{"maxgap", " 7 "}, {"RLS", "0"}, {"HasSlantLine", "\"1\""}};
    det.ReadParameters();
    EXPECT_EQ(det.params.maxGap, 7);        // the override wins over the file
    EXPECT_EQ(det.params.maxLineWidth, 9);  // the file still gives the rest
    EXPECT_EQ(det.params.rls, 0);           // a key the file lacks
    EXPECT_EQ(det.params.hasSlantLine, 1);  // quotes dropped, as in a file
    EXPECT_EQ(det.params.filterSmallDscc, 1);

    det.profileSource.path.clear();  // no path of its own: the environment's file
    // The overrides have to go as well, or 7 would still win over the 3 expected from the
    // environment's file.
    det.profileSource.overrides.clear();
    det.ReadParameters();
    EXPECT_EQ(det.params.maxGap, 3);
}

// A record carried by the source (the pipeline's, read once per page) is taken
// as it is: the file is not read again.
TEST_F(ProfileEnvironment, DetectorTakesTheSettingsItsSourceCarries) {
    fixtures::TempDir dir;
    CFrameDetector det;
    det.profileSource.path = dir.Write("own.ini", "[Parameters]\nMaxGap=7\nShortLineLength=40\n");
    ProfileSettings given = DefaultSettings();
    given.maxGap = 20;
    det.profileSource.settings = given;
    det.ReadParameters();
    EXPECT_EQ(det.params.maxGap, 20);
    EXPECT_EQ(det.settings.shortLineLength, 0);

    det.profileSource.settings.reset();
    det.ReadParameters();
    EXPECT_EQ(det.params.maxGap, 7);
    EXPECT_EQ(det.settings.shortLineLength, 40);
}

}  // namespace

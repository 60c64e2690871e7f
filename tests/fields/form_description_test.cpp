// Form description files: what is written reads back the same; malformed files
// are refused with the place of the fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/temp_files.h"
#include "quillet/forms.hpp"

namespace {

quillet::FormDescription Sample() {
    quillet::FormDescription d;
    quillet::FormEntry e;
    e.id = 7;
    e.name = "claim \"A\"";
    e.dpi = 300;
    e.width = 2480;
    e.height = 3508;
    e.fields = {{"surname", quillet::FieldKind::kText, {100, 200, 900, 260}, 0},
                {"zip", quillet::FieldKind::kDigits, {100, 300, 400, 360}, 0},
                {"married", quillet::FieldKind::kCheckbox, {1000, 300, 1040, 340}, 0},
                {"account", quillet::FieldKind::kComb, {100, 400, 900, 460}, 10}};
    d.forms.push_back(e);
    quillet::FormEntry empty;
    empty.id = -3;
    d.forms.push_back(empty);
    return d;
}

TEST(FormDescriptionTest, ReadsBackWhatItWrites) {
    fixtures::TempDir dir;
    const std::string path = dir.Path("forms.json");
    std::string why;
    ASSERT_EQ(quillet::WriteFormDescription(path, Sample(), why), quillet::Status::kOk) << why;
    quillet::FormDescription back;
    ASSERT_EQ(quillet::ReadFormDescription(path, back, why), quillet::Status::kOk) << why;
    EXPECT_EQ(quillet::FormDescriptionJson(back), quillet::FormDescriptionJson(Sample()));
    ASSERT_NE(back.Find(7), nullptr);
    EXPECT_EQ(back.Find(7)->name, "claim \"A\"");
    EXPECT_EQ(back.Find(7)->fields[3].combBoxes, 10);
    EXPECT_EQ(back.Find(7)->fields[2].kind, quillet::FieldKind::kCheckbox);
    EXPECT_EQ(back.Find(7)->fields[1].box.right, 400);
    EXPECT_NE(back.Find(-3), nullptr);
    EXPECT_EQ(back.Find(8), nullptr);
    // Put replaces the entry of its id and appends others.
    quillet::FormEntry again;
    again.id = 7;
    back.Put(again);
    back.Put(quillet::FormEntry{9, "n", 0, 0, 0, {}});
    EXPECT_EQ(back.forms.size(), 3u);
    EXPECT_TRUE(back.Find(7)->fields.empty());
}

TEST(FormDescriptionTest, RefusesMalformedFilesNamingThePlace) {
    const std::string head = R"({"forms": [{"id": 1, "width": 1000, "height": 800, "fields": [)";
    const std::string tail = "]}]}";
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {"{\"forms\": [\n{\"id\": 1,,}]}", "line 2, column 10"},
        {"", "line 1"},
        {"[]", "array \"forms\""},
        {R"({"forms": [{"name": "x"}]})", "form 1: \"id\" is missing"},
        {R"({"forms": [{"id": 1.5}]})", "form 1: \"id\" must be a whole number"},
        {R"({"forms": [{"id": 1}, {"id": 1}]})", "form 2: template id 1 is described twice"},
        {R"({"forms": [{"id": 1, "dpi": -300}]})", "\"dpi\" is -300"},
        {R"({"forms": [{"id": 1, "colour": 2}]})", "unknown key \"colour\""},
        {head + R"({"kind": "text", "box": [1, 2, 3, 4]})" + tail, "field 1: \"name\" must be a non-empty string"},
        {head + R"({"name": "a", "kind": "txt", "box": [1, 2, 3, 4]})" + tail, "field 1 'a': \"kind\" must be"},
        {head + R"({"name": "a", "kind": "text", "box": [1, 2, 3]})" + tail, "field 1 'a': \"box\" must be"},
        {head + R"({"name": "a", "kind": "text", "box": [5, 2, 3, 4]})" + tail, "left > right"},
        {head + R"({"name": "a", "kind": "text", "box": [1, 2, 1000, 4]})" + tail, "outside the 1000 x 800 page"},
        {head + R"({"name": "a", "kind": "text", "box": [-1, 2, 3, 4]})" + tail, "outside"},
        {head + R"({"name": "a", "kind": "comb", "box": [1, 2, 3, 4]})" + tail, "field 1 'a': \"boxes\" is missing"},
        {head + R"({"name": "a", "kind": "comb", "box": [1, 2, 3, 4], "boxes": 0})" + tail, "\"boxes\" is 0"},
        {head + R"({"name": "a", "kind": "text", "box": [1, 2, 3, 4], "boxes": 3})" + tail, "comb fields only"},
        {head + R"({"name": "a", "kind": "text", "box": [1, 2, 3, 4]}, {"name": "a", "kind": "text", "box": [1, 2, 3, 4]})" +
             tail,
         "field 2 'a': the name is used twice"},
    };
    for (const auto& c : cases) {
        quillet::FormDescription d;
        d.forms.resize(2);
        std::string why;
        EXPECT_FALSE(quillet::ParseFormDescription(c.text, d, why)) << c.text;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.text << "\n  gave: " << why;
        EXPECT_TRUE(d.forms.empty());
    }
}

TEST(FormDescriptionTest, FileErrorsNameTheFile) {
    fixtures::TempDir dir;
    quillet::FormDescription d;
    std::string why;
    EXPECT_EQ(quillet::ReadFormDescription(dir.Path("none.json"), d, why), quillet::Status::kFileError);
    EXPECT_NE(why.find("none.json"), std::string::npos);
    EXPECT_EQ(quillet::WriteFormDescription(dir.Path("no/such/dir/f.json"), Sample(), why), quillet::Status::kFileError);
    EXPECT_NE(why.find("f.json"), std::string::npos);
}

}  // namespace

namespace {

TEST(FormDescriptionTest, CommonDpiIsTheResolutionEveryEntryShares) {
    quillet::FormEntry a, b;
    a.dpi = 300;
    b.dpi = 300;
    struct Case {
        const char* name;
        std::vector<quillet::FormEntry> forms;
        int32_t want;
    } cases[] = {{"none", {}, 0}, {"one", {a}, 300}, {"two alike", {a, b}, 300}};
    b.dpi = 200;
    const Case differ{"two differ", {a, b}, 0};
    b.dpi = 0;
    const Case unknown{"one unknown", {a, b}, 0};
    for (const Case& c : {cases[0], cases[1], cases[2], differ, unknown}) {
        SCOPED_TRACE(c.name);
        quillet::FormDescription d;
        d.forms = c.forms;
        EXPECT_EQ(d.CommonDpi(), c.want);
    }
}

}  // namespace

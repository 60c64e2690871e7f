// The skeleton of a drawn form, and its fields cut from a filled, shifted and
// turned copy: boxes where the template puts them, marks told apart, the page
// registered on the template, typed text read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "fields_helpers.h"
#include "fixtures/temp_files.h"

namespace {

using fields_test::Layout;

// Moves of the filled page against the blank one.
constexpr int32_t kDx = 14, kDy = -9;
constexpr double kAngle = 0.006;

int32_t Count(const quillet::FormEntry& e, quillet::FieldKind kind) {
    return static_cast<int32_t>(
        std::count_if(e.fields.begin(), e.fields.end(), [kind](const quillet::FormField& f) { return f.kind == kind; }));
}

const quillet::FieldResult* Field(const quillet::ExtractResult& x, const quillet::Rect& near) {
    for (const quillet::FieldResult& f : x.fields)
        if (std::abs(f.templateBox.left - near.left) <= 3 && std::abs(f.templateBox.top - near.top) <= 3) return &f;
    return nullptr;
}

TEST(FormSkeletonTest, FindsTheCellsOfADrawnForm) {
    fixtures::TempDir dir;
    const quillet::FormEntry e = fields_test::MakeTemplateAndSkeleton(dir.Path("forms.tpl"));
    EXPECT_EQ(e.dpi, 300);
    EXPECT_EQ(e.width, fields_test::kWidth);
    EXPECT_EQ(e.height, fields_test::kHeight);
    ASSERT_EQ(e.fields.size(), 7u);
    EXPECT_EQ(Count(e, quillet::FieldKind::kText), 4);
    EXPECT_EQ(Count(e, quillet::FieldKind::kCheckbox), 2);
    EXPECT_EQ(Count(e, quillet::FieldKind::kComb), 1);
    const Layout L;
    const quillet::Rect expected[] = {
        {L.tableLeft, L.rowTop, L.tableMid, L.rowMid},     {L.tableMid, L.rowTop, L.tableRight, L.rowMid},
        {L.tableLeft, L.rowMid, L.tableMid, L.rowBottom},  {L.tableMid, L.rowMid, L.tableRight, L.rowBottom},
        {L.boxLeft1, L.boxTop, L.boxLeft1 + L.boxSide, L.boxTop + L.boxSide},
        {L.boxLeft2, L.boxTop, L.boxLeft2 + L.boxSide, L.boxTop + L.boxSide},
        {L.combLeft, L.combTop, L.combLeft + L.combCount * L.combBox, L.combTop + L.combHeight},
    };
    for (const quillet::Rect& r : expected) {
        const auto it = std::find_if(e.fields.begin(), e.fields.end(), [&r](const quillet::FormField& f) {
            return std::abs(f.box.left - r.left) <= 3 && std::abs(f.box.top - r.top) <= 3 &&
                   std::abs(f.box.right - r.right) <= 3 && std::abs(f.box.bottom - r.bottom) <= 3;
        });
        ASSERT_NE(it, e.fields.end()) << "no field at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        if (r.left == L.combLeft) {
            EXPECT_EQ(it->kind, quillet::FieldKind::kComb);
            EXPECT_EQ(it->combBoxes, L.combCount);
        }
        if (r.left == L.boxLeft1 || r.left == L.boxLeft2) {
            EXPECT_EQ(it->kind, quillet::FieldKind::kCheckbox);
        }
    }
    for (size_t i = 0; i < e.fields.size(); ++i) EXPECT_EQ(e.fields[i].name, "field_" + std::to_string(i + 1));
}

struct Extracted {
    quillet::FormEntry entry;
    quillet::PageResult result;
    quillet::ExtractResult fields;
};

Extracted ExtractFilled(bool ocr, int32_t dx = kDx, int32_t dy = kDy, double angle = kAngle) {
    fixtures::TempDir dir;
    Extracted out;
    out.entry = fields_test::MakeTemplateAndSkeleton(dir.Path("forms.tpl"));
    // The top left cell holds digits.
    for (quillet::FormField& f : out.entry.fields)
        if (f.box.left < 110 && f.box.top < 130) f.kind = quillet::FieldKind::kDigits;
    quillet::FormDescription d;
    d.Put(out.entry);
    quillet::PipelineOptions options;
    options.templatesPath = dir.Path("forms.tpl");
    out.result = quillet::ProcessPage(fields_test::AsPage(fields_test::FilledForm(dx, dy, angle)), options);
    quillet::ExtractOptions eo;
    eo.ocr = ocr;
    out.fields = quillet::ExtractFields(out.result, d, eo);
    return out;
}

TEST(FieldExtractTest, FieldsLandOnTheirBoxesOfAShiftedTurnedPage) {
    const Extracted x = ExtractFilled(false);
    ASSERT_EQ(x.fields.status, quillet::Status::kOk) << x.fields.reason;
    EXPECT_EQ(x.fields.templateId, 1);
    EXPECT_TRUE(x.fields.registration.found);
    ASSERT_EQ(x.fields.fields.size(), 7u);
    for (const quillet::FieldResult& f : x.fields.fields) {
        ASSERT_TRUE(f.onPage) << f.name;
        double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
        for (double tx : {f.templateBox.left, f.templateBox.right}) {
            for (double ty : {f.templateBox.top, f.templateBox.bottom}) {
                double px, py;
                fields_test::OnFilled(tx, ty, kDx, kDy, kAngle, px, py);
                l = std::min(l, px), r = std::max(r, px), t = std::min(t, py), b = std::max(b, py);
            }
        }
        EXPECT_NEAR(f.pageBox.left, l, 2.0) << f.name;
        EXPECT_NEAR(f.pageBox.top, t, 2.0) << f.name;
        EXPECT_NEAR(f.pageBox.right, r, 2.0) << f.name;
        EXPECT_NEAR(f.pageBox.bottom, b, 2.0) << f.name;
        // The crop is the box with a 4 px margin, from the cleaned page.
        EXPECT_EQ(f.crop.width, f.cropBox.right - f.cropBox.left + 1);
        EXPECT_EQ(f.cropBox.left, f.pageBox.left - 4);
        EXPECT_EQ(f.crop.bitsPerPixel, 1);
    }
    const Layout L;
    const quillet::FieldResult* ticked = Field(x.fields, {L.boxLeft1, L.boxTop, 0, 0});
    const quillet::FieldResult* empty = Field(x.fields, {L.boxLeft2, L.boxTop, 0, 0});
    ASSERT_TRUE(ticked && empty);
    EXPECT_TRUE(ticked->marked) << ticked->markShare;
    EXPECT_FALSE(empty->marked) << empty->markShare;
    EXPECT_GT(ticked->markShare, 100);
    EXPECT_LT(empty->markShare, 10);
}

TEST(FieldExtractTest, MarkShareThresholdDecides) {
    Extracted x = ExtractFilled(false, 0, 0, 0.0);
    ASSERT_EQ(x.fields.status, quillet::Status::kOk) << x.fields.reason;
    const Layout L;
    const int32_t share = Field(x.fields, {L.boxLeft1, L.boxTop, 0, 0})->markShare;
    quillet::FormDescription d;
    d.Put(x.entry);
    quillet::ExtractOptions strict;
    strict.markSharePerMille = share + 1;
    strict.crops = false;
    const quillet::ExtractResult again = quillet::ExtractFields(x.result, d, strict);
    EXPECT_FALSE(Field(again, {L.boxLeft1, L.boxTop, 0, 0})->marked);
    EXPECT_TRUE(Field(again, {L.boxLeft1, L.boxTop, 0, 0})->crop.Empty());
}

TEST(FieldExtractTest, NoMatchOrNoEntryGivesNoFields) {
    fixtures::TempDir dir;
    const quillet::FormEntry entry = fields_test::MakeTemplateAndSkeleton(dir.Path("forms.tpl"));
    quillet::FormDescription d;
    d.Put(entry);
    quillet::PipelineOptions options;
    options.templatesPath = dir.Path("forms.tpl");
    // A page without lines scores 0 on every template.
    fixtures::Page text(fields_test::kWidth, fields_test::kHeight);
    fixtures::TextRow(text, 100, 100, 20, 40, 3);
    const quillet::PageResult none = quillet::ProcessPage(fields_test::AsPage(text), options);
    const quillet::ExtractResult x = quillet::ExtractFields(none, d, {});
    EXPECT_EQ(x.status, quillet::Status::kRejected);
    EXPECT_TRUE(x.fields.empty());
    EXPECT_NE(x.reason.find("no template matched"), std::string::npos) << x.reason;
    // Without templates at all.
    const quillet::ExtractResult y = quillet::ExtractFields(quillet::PageResult{}, d, {});
    EXPECT_EQ(y.status, quillet::Status::kRejected);
    // A match whose template the description does not hold.
    const quillet::PageResult blank = quillet::ProcessPage(fields_test::AsPage(fields_test::BlankForm()), options);
    const quillet::ExtractResult z = quillet::ExtractFields(blank, quillet::FormDescription{}, {});
    EXPECT_EQ(z.status, quillet::Status::kBadOptions);
    EXPECT_NE(z.reason.find("no entry for template 1"), std::string::npos);
}

TEST(FieldExtractTest, RegisteredPageHasTheFieldsWhereTheTemplateSays) {
    const Extracted x = ExtractFilled(false);
    ASSERT_EQ(x.fields.status, quillet::Status::kOk) << x.fields.reason;
    quillet::PageImage registered;
    std::string why;
    ASSERT_TRUE(quillet::RegisterPage(x.result, x.entry, registered, why)) << why;
    EXPECT_EQ(registered.width, x.entry.width);
    EXPECT_EQ(registered.height, x.entry.height);
    const auto blackIn = [&registered](int32_t l, int32_t t, int32_t r, int32_t b) {
        int32_t n = 0;
        for (int32_t y = t; y <= b; ++y)
            for (int32_t x = l; x <= r; ++x) n += (registered.Row(y)[x >> 3] >> (7 - (x & 7))) & 1;
        return n;
    };
    const Layout L;
    // The tick lies inside the first box of the template, nothing in the second.
    EXPECT_GT(blackIn(L.boxLeft1 + 6, L.boxTop + 6, L.boxLeft1 + L.boxSide - 6, L.boxTop + L.boxSide - 6), 120);
    EXPECT_EQ(blackIn(L.boxLeft2 + 6, L.boxTop + 6, L.boxLeft2 + L.boxSide - 6, L.boxTop + L.boxSide - 6), 0);
    // The typed digits sit in their cell as drawn: ink from 60 px right of its left side.
    EXPECT_GT(blackIn(L.tableLeft + 55, L.rowTop + 40, L.tableLeft + 260, L.rowTop + 100), 500);
    EXPECT_EQ(blackIn(L.tableLeft + 8, L.rowTop + 8, L.tableLeft + 50, L.rowMid - 8), 0);
    // Not registered, or a page size no scan has: refused.
    EXPECT_FALSE(quillet::RegisterPage(quillet::PageResult{}, x.entry, registered, why));
    quillet::FormEntry huge = x.entry;
    huge.width = huge.height = 2000000000;
    EXPECT_FALSE(quillet::RegisterPage(x.result, huge, registered, why));
    EXPECT_NE(why.find("cannot be made"), std::string::npos) << why;
}

TEST(FieldOcrTest, ReadsTheTypedTextBack) {
    if (!quillet::FieldOcrAvailable()) GTEST_SKIP() << "built without Tesseract";
    const Extracted x = ExtractFilled(true);
    ASSERT_EQ(x.fields.status, quillet::Status::kOk) << x.fields.reason;
    const Layout L;
    const quillet::FieldResult* digits = Field(x.fields, {L.tableLeft, L.rowTop, 0, 0});
    const quillet::FieldResult* word = Field(x.fields, {L.tableMid, L.rowTop, 0, 0});
    ASSERT_TRUE(digits && word);
    EXPECT_TRUE(digits->read);
    EXPECT_EQ(digits->text, fields_test::kDigits);
    EXPECT_EQ(word->text, fields_test::kWord);
    EXPECT_GT(word->confidence, 50.0);
    // Check boxes and combs are not read.
    EXPECT_FALSE(Field(x.fields, {L.boxLeft1, L.boxTop, 0, 0})->read);
}

}  // namespace

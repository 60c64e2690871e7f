// Forms read field by field: a form description (JSON, beside the binary template
// store) names the fields of each template as rectangles in template coordinates;
// a page that matched a template is registered on it, and each field is cut from
// the cleaned page, check boxes told marked or empty, text fields optionally read
// by OCR. A skeleton description comes from the cells of a page's table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quillet/pipeline.hpp"

namespace quillet {

enum class FieldKind : int32_t { kText = 0, kDigits = 1, kCheckbox = 2, kComb = 3 };

// "text", "digits", "checkbox", "comb".
const char* FieldKindName(FieldKind kind);
// Parses one of those names; false for any other.
bool ParseFieldKind(const std::string& name, FieldKind& kind);

struct FormField {
    std::string name;
    FieldKind kind = FieldKind::kText;
    Rect box;               // template coordinates, inclusive
    int32_t combBoxes = 0;  // kComb: the number of boxes in the row
};

// One template's entry: the page it was made from and its fields.
struct FormEntry {
    int32_t id = 0;        // the template record's identifier
    std::string name;
    int32_t dpi = 0;       // resolution of the page the template was made from
    int32_t width = 0;     // that page's size in pixels: the template's frame
    int32_t height = 0;
    std::vector<FormField> fields;
};

struct FormDescription {
    std::vector<FormEntry> forms;

    // The entry of template `id`, or null.
    const FormEntry* Find(int32_t id) const;
    // The resolution every entry's page shares, for PipelineOptions::templateDpi;
    // 0 when there is no entry, or some differ or say none.
    int32_t CommonDpi() const;
    // The resolution of each entry that names one, for PipelineOptions::templateDpis.
    std::vector<TemplateDpi> TemplateDpis() const;
    // Replaces the entry of entry.id, or appends it.
    void Put(FormEntry entry);
};

// Parses description text. Returns false with a reason naming the line (syntax)
// or the template and field (content) at fault; `out` is then left empty.
bool ParseFormDescription(const std::string& text, FormDescription& out, std::string& reason);
// Reads a description file. Returns kOk, kFileError (cannot be read) or
// kBadOptions (malformed), with a reason naming the file.
Status ReadFormDescription(const std::string& path, FormDescription& out, std::string& reason);
// The description as JSON text (entries in their order, two-space indent).
std::string FormDescriptionJson(const FormDescription& description);
// Writes the description to `path` atomically. Returns kOk or kFileError.
Status WriteFormDescription(const std::string& path, const FormDescription& description, std::string& reason);
// Writes `text` to `path` atomically (a field record, a description). Returns kOk or kFileError.
Status WriteTextFile(const std::string& path, const std::string& text, std::string& reason);

// A skeleton entry for template `id` from a processed page: the cells of the table
// its lines form, in template coordinates (the page turned straight by its skew, as
// template records are made), small square cells as check boxes, rows of equal
// small adjacent cells as combs, others text; named field_1, field_2, ... top to
// bottom, left to right. The page's size and resolution go in the entry.
FormEntry DescribeFormPage(const PageResult& result, int32_t id);

// Check box marks: ink share inside the box, sides left out, in per mille, at or
// above which a box counts as marked.
inline constexpr int32_t kDefaultMarkSharePerMille = 40;

struct ExtractOptions {
    int32_t markSharePerMille = kDefaultMarkSharePerMille;
    bool ocr = false;        // read text and digits fields (when built with OCR)
    bool crops = true;       // hand back the cleaned crop of each field
};

struct FieldResult {
    std::string name;
    FieldKind kind = FieldKind::kText;
    int32_t combBoxes = 0;
    Rect templateBox;
    Rect pageBox;            // the template box carried onto the page, clipped to it
    bool onPage = false;     // false: the box falls outside the page (no crop)
    PageImage crop;          // 1-bit, from the cleaned page, with a margin around pageBox
    Rect cropBox;            // where the crop lies on the page
    // Check boxes: ink share inside (per mille) and whether that marks the box.
    int32_t markShare = 0;
    bool marked = false;
    // With ExtractOptions::ocr on text and digits fields.
    bool read = false;
    std::string text;
    double confidence = 0.0; // 0..100
};

struct ExtractResult {
    Status status = Status::kOk;  // kRejected: no template matched; kBadOptions: no description for it
    std::string reason;
    int32_t templateId = -1;
    double score = 0.0;
    std::string formName;
    Registration registration;
    std::vector<FieldResult> fields;
};

// Fields of a page the pipeline processed with templates and erasure. A page whose
// best score is 0 or below, or whose registration was not found, gives kRejected
// and no fields.
ExtractResult ExtractFields(const PageResult& result, const FormDescription& description,
                            const ExtractOptions& options);

// Page coordinates of a template point under the registration (its inverse).
void TemplateToPage(const Registration& registration, double tx, double ty, double& px, double& py);

// The cleaned page turned and shifted into the template's frame: a width x height
// 1-bit page (the entry's size; the page's own when 0) where pixel (x, y) is the
// page's pixel at TemplateToPage(x, y), white where that falls outside. False when
// the registration was not found or memory runs out.
bool RegisterPage(const PageResult& result, const FormEntry& entry, PageImage& out, std::string& reason);

// True when the library was built with field OCR.
bool FieldOcrAvailable();

}  // namespace quillet

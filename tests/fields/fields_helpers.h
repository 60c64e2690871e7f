// Template files and descriptions made from drawn forms, for the field tests.
#pragma once

#include <string>
#include <vector>

#include "drawn_form.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "quillet/forms.hpp"

namespace fields_test {

inline std::vector<FrameLine> ToFrameLines(const std::vector<quillet::Line>& lines) {
    std::vector<FrameLine> out;
    for (const quillet::Line& l : lines)
        out.push_back(FrameLine{l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew,
                                l.reliable});
    return out;
}

// Writes template `id` from a processed page to `path`.
inline bool WriteTemplate(const quillet::PageResult& r, int32_t id, const std::string& path) {
    const std::vector<FrameLine> h = ToFrameLines(r.horizontal), v = ToFrameLines(r.vertical);
    LineTemplate record{};
    if (BuildTemplateRecord(id, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()),
                            r.width, r.height, r.skew, record, nullptr, nullptr) != kBuildDone)
        return false;
    return WriteTemplateRecord(path, record, false) == kTemplateWriteDone;
}

// The blank form processed, its template written to `templates` and its skeleton.
inline quillet::FormEntry MakeTemplateAndSkeleton(const std::string& templates, int32_t id = 1) {
    const quillet::PageResult blank = quillet::ProcessPage(AsPage(BlankForm()), quillet::PipelineOptions{});
    if (!WriteTemplate(blank, id, templates)) return {};
    return quillet::DescribeFormPage(blank, id);
}

}  // namespace fields_test

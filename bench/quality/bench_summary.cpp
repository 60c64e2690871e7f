// Each cell sums the pages of its group for its variant; shares are of summed
// counts, times are medians of the pages.
#include "bench_summary.h"

#include <algorithm>
#include <functional>

#include "bench_report.h"

namespace quality {

namespace {

constexpr int32_t kLabelWidth = 36;
constexpr int32_t kCellWidth = 12;

struct Column {
    std::string group;
    size_t variant;
    VariantTotals totals;
    OcrScore masked, unerased;
    int32_t pages = 0, ocrPages = 0, plainPages = 0, plainLines = 0;
};

std::string Pct(double v) {
    if (v < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

void PrintSummary(FILE* out, const std::string& title, const std::vector<GroupedResult>& pages,
                  const std::vector<Variant>& variants, const std::vector<std::string>& order) {
    std::vector<std::string> groups;
    for (const std::string& g : order)
        for (const GroupedResult& p : pages)
            if (p.group == g && std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
    for (const GroupedResult& p : pages)
        if (std::find(groups.begin(), groups.end(), p.group) == groups.end()) groups.push_back(p.group);
    groups.push_back("all");
    std::vector<Column> cols;
    for (const std::string& g : groups) {
        for (size_t v = 0; v < variants.size(); ++v) {
            Column c;
            c.group = g;
            c.variant = v;
            std::vector<PageResult> part;
            for (const GroupedResult& p : pages) {
                if (g != "all" && p.group != g) continue;
                part.push_back(p.result);
                if (p.plainText && p.result.variants.size() == variants.size()) {
                    ++c.plainPages;
                    c.plainLines += p.result.variants[v].lines.reported;
                }
            }
            const BenchTotals t = SumResults(part, variants.size());
            c.totals = t.variants.empty() ? VariantTotals() : t.variants[v];
            c.masked = t.masked;
            c.unerased = t.unerased;
            c.pages = t.pages;
            c.ocrPages = t.ocrPages;
            cols.push_back(c);
        }
    }
    std::fprintf(out, "== %s: summary per page group\n", title.c_str());
    std::fprintf(out, "%-*s", kLabelWidth, "group");
    for (const Column& c : cols) std::fprintf(out, "%*s", kCellWidth, c.group.c_str());
    std::fprintf(out, "\n%-*s", kLabelWidth, "variant");
    for (const Column& c : cols) std::fprintf(out, "%*s", kCellWidth, variants[c.variant].name.c_str());
    std::fputc('\n', out);
    auto row = [&](const std::string& label, const std::function<std::string(const Column&)>& cell) {
        std::fprintf(out, "%-*s", kLabelWidth, label.c_str());
        for (const Column& c : cols) std::fprintf(out, "%*s", kCellWidth, cell(c).c_str());
        std::fputc('\n', out);
    };
    row("pages", [](const Column& c) { return std::to_string(c.pages); });
    for (int32_t k = 0; k < kRuleKindCount; ++k) {
        row(std::string("line recall, ") + KindName(static_cast<RuleKind>(k)) + " %", [k](const Column& c) {
            return Pct(Percent(c.totals.lines.kindFound[k], c.totals.lines.kindTotal[k]));
        });
    }
    row("line recall, every rule %", [](const Column& c) {
        int32_t found = 0, total = 0;
        for (int32_t r = 1; r < kRoleCount; ++r) found += c.totals.lines.roleFound[r], total += c.totals.lines.roleTotal[r];
        return Pct(Percent(found, total));
    });
    row("line precision %", [](const Column& c) { return Pct(Percent(c.totals.lines.right, c.totals.lines.reported)); });
    row("lines found on plain-text pages", [](const Column& c) {
        return c.plainPages == 0 ? std::string("-") : std::to_string(c.plainLines) + "/" + std::to_string(c.plainPages) + "p";
    });
    row("rule pixels removed %", [](const Column& c) { return Pct(Percent(c.totals.pixels.ruleGone, c.totals.pixels.ruleInk)); });
    row("text pixels kept %", [](const Column& c) { return Pct(Percent(c.totals.pixels.textKept, c.totals.pixels.textInk)); });
    row("crossing-stroke pixels kept %", [](const Column& c) { return Pct(Percent(c.totals.pixels.crossKept, c.totals.pixels.crossInk)); });
    row("CER, all printed text %", [](const Column& c) { return Pct(Percent(c.totals.ocr.errors[0], c.totals.ocr.chars[0])); });
    row("CER, text at rules %", [](const Column& c) { return Pct(Percent(c.totals.ocr.errors[1], c.totals.ocr.chars[1])); });
    row("  reference: mask-erased, all %", [](const Column& c) { return Pct(Percent(c.masked.errors[0], c.masked.chars[0])); });
    row("  reference: mask-erased, at rules %", [](const Column& c) { return Pct(Percent(c.masked.errors[1], c.masked.chars[1])); });
    row("  reference: unerased, all %", [](const Column& c) { return Pct(Percent(c.unerased.errors[0], c.unerased.chars[0])); });
    row("  reference: unerased, at rules %", [](const Column& c) { return Pct(Percent(c.unerased.errors[1], c.unerased.chars[1])); });
    row("  chars all / at rules", [](const Column& c) {
        return std::to_string(c.masked.chars[0]) + "/" + std::to_string(c.masked.chars[1]);
    });
    row("time per page, median ms", [](const Column& c) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", Median(c.totals.ms));
        return std::string(buf);
    });
    if (!cols.empty() && cols.back().ocrPages != cols.back().pages)
        std::fprintf(out, "OCR measured on %d of %d pages\n", cols.back().ocrPages, cols.back().pages);
}

}  // namespace quality

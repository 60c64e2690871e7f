// Sums, medians and the printed table.
#include "bench_report.h"

#include <algorithm>
#include <cmath>

namespace quality {

namespace {

// Turns per-page scores into text. SumResults folds the pages into one total per variant,
// PrintTable shows those totals, and PrintPages and WriteCsv write the single results. Counts are
// added up first and divided last, so a page with much ink weighs more than a sparse one, while
// skew errors and times stay in lists because a median needs the separate values. Percent marks an
// empty denominator with -1, which Pct shows as a dash. Results and variants are matched by index,
// so both must come in the same order.
constexpr int32_t kLabelWidth = 44;
// Both widths are minimums: printf pads shorter text but does not cut longer text, so a long label
// or variant name pushes the cells after it to the right.
constexpr int32_t kColumnWidth = 14;

void Label(FILE* out, const std::string& label) { std::fprintf(out, "%-*s", kLabelWidth, label.c_str()); }

void Cell(FILE* out, const std::string& text) { std::fprintf(out, "%*s", kColumnWidth, text.c_str()); }

// The negative test catches Percent's -1 for an empty denominator: -1 gives a dash, 97.26 gives
// "97.3 %".
std::string Pct(double v) {
    if (v < 0) return "-";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f %%", v);
    return buf;
}

// The format comes from the caller and must take exactly one double. Output beyond 31 characters
// is cut by snprintf.
std::string Num(double v, const char* fmt) {
    char buf[32];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// A measure is defined by one callable from VariantTotals to string. It runs once per variant in
// the order of t.variants, which has to be the order of the header's names.
template <class F>
void Row(FILE* out, const std::string& label, const BenchTotals& t, F cell) {
    Label(out, label);
    for (const VariantTotals& v : t.variants) Cell(out, cell(v));
    std::fputc('\n', out);
}

}  // namespace

// Takes a copy, so sorting leaves the caller's order alone. {4, 1, 9} gives 4 and {4, 1, 9, 2}
// gives (2 + 4) / 2 = 3; an empty list gives 0, which prints as a number and not as a dash.
double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

// 0 of 8 gives 0 and 0 of 0 gives -1, so "nothing found" stays distinct from "nothing to find".
double Percent(int64_t part, int64_t whole) { return whole == 0 ? -1.0 : 100.0 * static_cast<double>(part) / static_cast<double>(whole); }

BenchTotals SumResults(const std::vector<PageResult>& pages, size_t variantCount) {
    BenchTotals t;
    // Sized before the loop, so a run without usable pages still has a column for each variant.
    t.variants.resize(variantCount);
    for (const PageResult& p : pages) {
        // A page with another number of variants is left out whole: all columns then rest on the
        // same pages, and index k below stays in range.
        if (p.variants.size() != variantCount) continue;
        ++t.pages;
        // The reference scores are added under the same condition as the variants' OCR scores
        // below, so the CER differences in the table compare the same pages.
        if (p.ocrDone) {
            ++t.ocrPages;
            t.unerased.Add(p.unerased);
            t.masked.Add(p.masked);
        }
        for (size_t k = 0; k < variantCount; ++k) {
            const VariantResult& r = p.variants[k];
            VariantTotals& v = t.variants[k];
            ++v.pages;
            v.lines.Add(r.lines);
            v.pixels.Add(r.pixels);
            if (p.ocrDone) v.ocr.Add(r.ocr);
            v.skewErrors.push_back(r.skewError);
            v.ms.push_back(r.ms);
            // The ratio is taken page by page: 30 ms against 20 ms gives 1.5. A zero time for the
            // first variant yields no ratio, so this list can be shorter than the page count.
            if (p.variants[0].ms > 0) v.ratios.push_back(r.ms / p.variants[0].ms);
        }
    }
    return t;
}

void PrintTable(FILE* out, const BenchTotals& t, const std::vector<Variant>& variants, bool ocrWanted) {
    Label(out, "measure");
    for (const Variant& v : variants) Cell(out, v.name);
    std::fputc('\n', out);
    const LineScore& first = t.variants.empty() ? LineScore() : t.variants[0].lines;
    for (int32_t k = 0; k < kRuleKindCount; ++k) {
        const std::string label = std::string("line recall, ") + KindName(static_cast<RuleKind>(k)) + " (" +
                                  std::to_string(first.kindTotal[k]) + " rules)";
        Row(out, label, t, [&](const VariantTotals& v) { return Pct(Percent(v.lines.kindFound[k], v.lines.kindTotal[k])); });
    }
    Row(out, "  solid 1-2 px (" + std::to_string(first.widthTotal[0]) + ")", t,
        [](const VariantTotals& v) { return Pct(Percent(v.lines.widthFound[0], v.lines.widthTotal[0])); });
    Row(out, "  solid 3 px and wider (" + std::to_string(first.widthTotal[1]) + ")", t,
        [](const VariantTotals& v) { return Pct(Percent(v.lines.widthFound[1], v.lines.widthTotal[1])); });
    for (int32_t r = 1; r < kRoleCount; ++r) {
        Row(out, std::string("  recall of ") + RoleName(static_cast<RuleRole>(r)) + " rules (" + std::to_string(first.roleTotal[r]) + ")", t,
            [&](const VariantTotals& v) { return Pct(Percent(v.lines.roleFound[r], v.lines.roleTotal[r])); });
    }
    Row(out, "precision (found lines on a rule)", t,
        [](const VariantTotals& v) { return Pct(Percent(v.lines.right, v.lines.reported)); });
    Row(out, "  found lines", t, [](const VariantTotals& v) { return std::to_string(v.lines.reported); });
    Row(out, "rule pixels removed", t, [](const VariantTotals& v) { return Pct(Percent(v.pixels.ruleGone, v.pixels.ruleInk)); });
    Row(out, "  box sides and comb ticks", t, [](const VariantTotals& v) {
        const int32_t a = static_cast<int32_t>(RuleRole::kBoxSide), b = static_cast<int32_t>(RuleRole::kCombTick);
        return Pct(Percent(v.pixels.roleGone[a] + v.pixels.roleGone[b], v.pixels.roleInk[a] + v.pixels.roleInk[b]));
    });
    Row(out, "  check box sides", t, [](const VariantTotals& v) {
        const int32_t a = static_cast<int32_t>(RuleRole::kCheckSide);
        return Pct(Percent(v.pixels.roleGone[a], v.pixels.roleInk[a]));
    });
    Row(out, "  dashed and dotted separators", t, [](const VariantTotals& v) {
        const int32_t a = static_cast<int32_t>(RuleRole::kSeparator);
        return Pct(Percent(v.pixels.roleGone[a], v.pixels.roleInk[a]));
    });
    // Where the rule pixels left on the page lie: each role's removed share, and its
    // part of all rule pixels left (the largest part is the one to work on).
    for (int32_t r = 1; r < kRoleCount; ++r) {
        Row(out, std::string("  ") + RoleName(static_cast<RuleRole>(r)) + ": removed / part of those left", t,
            [&](const VariantTotals& v) {
                const int64_t left = v.pixels.roleInk[r] - v.pixels.roleGone[r];
                char text[64];
                std::snprintf(text, sizeof text, "%.1f/%.0f%%", Percent(v.pixels.roleGone[r], v.pixels.roleInk[r]),
                              Percent(left, v.pixels.ruleInk - v.pixels.ruleGone));
                return std::string(text);
            });
    }
    Row(out, "text and pen pixels kept", t, [](const VariantTotals& v) { return Pct(Percent(v.pixels.textKept, v.pixels.textInk)); });
    Row(out, "  printed text", t, [](const VariantTotals& v) {
        return Pct(Percent(v.pixels.textKept - v.pixels.penKept, v.pixels.textInk - v.pixels.penInk));
    });
    Row(out, "  handwriting", t, [](const VariantTotals& v) { return Pct(Percent(v.pixels.penKept, v.pixels.penInk)); });
    Row(out, "crossing-stroke pixels kept", t, [](const VariantTotals& v) { return Pct(Percent(v.pixels.crossKept, v.pixels.crossInk)); });
    Row(out, "noise pixels cleared", t, [](const VariantTotals& v) { return Pct(Percent(v.pixels.otherGone, v.pixels.otherInk)); });
    Row(out, "pixels blackened (white when binarized), /page", t,
        [](const VariantTotals& v) { return Num(v.pages ? static_cast<double>(v.pixels.added) / v.pages : 0.0, "%.0f"); });
    Row(out, "skew error, median (deg)", t, [](const VariantTotals& v) { return Num(Median(v.skewErrors), "%.3f"); });
    Row(out, "skew error, max (deg)", t, [](const VariantTotals& v) {
        return Num(v.skewErrors.empty() ? 0.0 : *std::max_element(v.skewErrors.begin(), v.skewErrors.end()), "%.3f");
    });
    Row(out, "time per page, median (ms)", t, [](const VariantTotals& v) { return Num(Median(v.ms), "%.1f"); });
    Row(out, "time / first variant, median per page", t, [](const VariantTotals& v) { return Num(Median(v.ratios), "%.2f x"); });
    if (t.ocrPages == 0) {
        std::fprintf(out, "OCR: %s\n", ocrWanted ? "not measured (tesseract missing or failed)" : "not measured (--no-ocr)");
        return;
    }
    Row(out, "CER, all printed text (" + std::to_string(t.masked.chars[0]) + " chars)", t,
        [](const VariantTotals& v) { return Pct(Percent(v.ocr.errors[0], v.ocr.chars[0])); });
    Row(out, "CER, text at rules (" + std::to_string(t.masked.chars[1]) + " chars)", t,
        [](const VariantTotals& v) { return Pct(Percent(v.ocr.errors[1], v.ocr.chars[1])); });
    Row(out, "  CER all, minus mask-erased (points)", t, [&](const VariantTotals& v) {
        return Num(Percent(v.ocr.errors[0], v.ocr.chars[0]) - Percent(t.masked.errors[0], t.masked.chars[0]), "%+.1f");
    });
    Row(out, "  CER at rules, minus mask-erased (points)", t, [&](const VariantTotals& v) {
        return Num(Percent(v.ocr.errors[1], v.ocr.chars[1]) - Percent(t.masked.errors[1], t.masked.chars[1]), "%+.1f");
    });
    std::fprintf(out, "reference CER, page erased with the masks:  all %s, at rules %s\n",
                 Pct(Percent(t.masked.errors[0], t.masked.chars[0])).c_str(),
                 Pct(Percent(t.masked.errors[1], t.masked.chars[1])).c_str());
    std::fprintf(out, "reference CER, unerased page:               all %s, at rules %s\n",
                 Pct(Percent(t.unerased.errors[0], t.unerased.chars[0])).c_str(),
                 Pct(Percent(t.unerased.errors[1], t.unerased.chars[1])).c_str());
    if (t.ocrPages != t.pages) std::fprintf(out, "OCR measured on %d of %d pages\n", t.ocrPages, t.pages);
}

// Stops at the shorter of the two lists for a page, where SumResults leaves such a page out.
void PrintPages(FILE* out, const std::vector<PageResult>& pages, const std::vector<Variant>& variants) {
    std::fprintf(out, "%-40s %-10s %7s %7s %7s %7s %7s %7s %7s %8s %7s\n", "page", "variant", "recall", "prec",
                 "ruleRm", "textK", "crossK", "skewE", "ms", "CERall", "CERrule");
    for (const PageResult& p : pages) {
        for (size_t k = 0; k < p.variants.size() && k < variants.size(); ++k) {
            const VariantResult& r = p.variants[k];
            // Recall here pools the rule kinds: 8 of 10, 3 of 5 and 1 of 5 make 12 of 20, 60.0 %.
            int32_t found = 0, total = 0;
            for (int32_t i = 0; i < kRuleKindCount; ++i) {
                found += r.lines.kindFound[i];
                total += r.lines.kindTotal[i];
            }
            // Percent is printed without Pct, so a measure with an empty denominator, or OCR that
            // was not done, shows as -1.0 and the columns stay numeric.
            std::fprintf(out, "%-40s %-10s %7.1f %7.1f %7.1f %7.2f %7.1f %7.3f %7.1f %8.1f %7.1f\n", p.name.c_str(),
                         variants[k].name.c_str(), Percent(found, total), Percent(r.lines.right, r.lines.reported),
                         Percent(r.pixels.ruleGone, r.pixels.ruleInk), Percent(r.pixels.textKept, r.pixels.textInk),
                         Percent(r.pixels.crossKept, r.pixels.crossInk), r.skewError, r.ms,
                         p.ocrDone ? Percent(r.ocr.errors[0], r.ocr.chars[0]) : -1.0,
                         p.ocrDone ? Percent(r.ocr.errors[1], r.ocr.chars[1]) : -1.0);
        }
    }
}

}  // namespace quality

namespace quality {

// The header and the two row formats must change together: 24 fields come from the first row
// format and 8 from the second. Names are written without quotes, so a comma in one would shift
// the columns.
void WriteCsv(FILE* out, const std::vector<PageResult>& pages, const std::vector<Variant>& variants) {
    std::fprintf(out,
                 "page,dpi,bits,skew_deg,variant,solid_found,solid_total,dashed_found,dashed_total,dotted_found,"
                 "dotted_total,lines_reported,lines_right,rule_ink,rule_gone,box_comb_ink,box_comb_gone,text_ink,"
                 "text_kept,cross_ink,cross_kept,blackened,skew_error_deg,ms,ocr_errors_all,ocr_chars_all,"
                 "ocr_errors_rules,ocr_chars_rules,mask_errors_all,mask_errors_rules,unerased_errors_all,"
                 "unerased_errors_rules\n");
    const int32_t box = static_cast<int32_t>(RuleRole::kBoxSide), comb = static_cast<int32_t>(RuleRole::kCombTick);
    for (const PageResult& p : pages) {
        for (size_t k = 0; k < p.variants.size() && k < variants.size(); ++k) {
            const VariantResult& r = p.variants[k];
            const LineScore& l = r.lines;
            const PixelScore& x = r.pixels;
            // The casts make the 64-bit counts match %lld on platforms where int64_t is long.
            std::fprintf(out, "%s,%d,%d,%.2f,%s,%d,%d,%d,%d,%d,%d,%d,%d,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld,%.4f,%.2f",
                         p.name.c_str(), p.dpi, p.bits, p.skewDegrees, variants[k].name.c_str(), l.kindFound[0],
                         l.kindTotal[0], l.kindFound[1], l.kindTotal[1], l.kindFound[2], l.kindTotal[2], l.reported,
                         l.right, static_cast<long long>(x.ruleInk), static_cast<long long>(x.ruleGone),
                         static_cast<long long>(x.roleInk[box] + x.roleInk[comb]),
                         static_cast<long long>(x.roleGone[box] + x.roleGone[comb]), static_cast<long long>(x.textInk),
                         static_cast<long long>(x.textKept), static_cast<long long>(x.crossInk),
                         static_cast<long long>(x.crossKept), static_cast<long long>(x.added), r.skewError, r.ms);
            if (p.ocrDone) {
                std::fprintf(out, ",%lld,%lld,%lld,%lld,%lld,%lld,%lld,%lld\n", static_cast<long long>(r.ocr.errors[0]),
                             static_cast<long long>(r.ocr.chars[0]), static_cast<long long>(r.ocr.errors[1]),
                             static_cast<long long>(r.ocr.chars[1]), static_cast<long long>(p.masked.errors[0]),
                             static_cast<long long>(p.masked.errors[1]), static_cast<long long>(p.unerased.errors[0]),
                             static_cast<long long>(p.unerased.errors[1]));
            } else {
                // Eight commas leave the eight OCR fields empty, so the row keeps its 32 columns
                // and "not measured" cannot be taken for zero errors.
                std::fprintf(out, ",,,,,,,,\n");
            }
        }
    }
}

}  // namespace quality

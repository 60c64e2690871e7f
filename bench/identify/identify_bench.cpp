// The identification bench: drawn form designs filled and scanned many times,
// put through the page pipeline against template stores of the designs (and of
// 1,000 records: the designs and perturbed variants), and beside it the
// feature-point peer on the same pages. Reports top-1 accuracy, false accepts of
// forms not in the store at the threshold chosen on the tuning half, the
// registration error at the designs' reference points and the time per page, for
// the tuning half and the held-out half of the designs apart.
//
//   identify-bench [--designs N] [--fills N] [--unknown N] [--jobs N] [--store N]
//                  [--no-peer] [--no-ocr] [--tsv FILE] [--dir DIR] [--keys NAME=VALUE,...]
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dirline/frame_line.h"
#include "fixtures/lcg.h"
#include "form_designs.h"
#include "glyph_text.h"
#include "match/line_agreement.h"
#include "match/line_template.h"
#include "match/normalise.h"
#include "match/template_builder.h"
#include "ocr_scores.h"
#include "quillet/forms.hpp"
#include "quillet/pipeline.hpp"
#include "scan_page.h"
#include "store_variants.h"
#ifdef QUILLET_IDENTIFY_PEER
#include "orb_peer.h"
#endif

namespace {

using identify::Design;

struct Options {
    int32_t designs = 24;
    int32_t fills = 10;
    int32_t unknown = 60;
    int32_t jobs = 4;
    int32_t store = 1000;
    bool peer = true;
    bool ocr = true;  // field OCR, when built with it
    std::string tsv;
    std::string dir = "/tmp/identify-bench";
    std::vector<std::pair<std::string, std::string>> keys;
};

// One page's outcome.
struct PageRow {
    int32_t design = -1;  // -1: a form not in the store
    int32_t fill = 0;
    bool heldOut = false;
    int32_t dpi = 300;
    identify::ScanSetting scan;
    int32_t smallId = -1, largeId = -1;
    double smallScore = 0.0, largeScore = 0.0;
    // The agreement of the registered lines with the best template (0 without a registration).
    double smallAgreement = 0.0, largeAgreement = 0.0;
    LineAgreement smallParts;
    double smallMs = 0.0, largeMs = 0.0, pageMs = 0.0;
    std::vector<double> errors;  // quillet, at the reference points (small store), px at 300 dpi
    bool registered = false;
    double scaleFound = 0.0;
    // Field OCR of the typed fields (right pages): characters typed, and the edit
    // distances of what was read on the cleaned page and on the page erased with the
    // drawing's exact line masks, the same crops of each.
    int64_t ocrChars = 0, ocrErrorsCleaned = 0, ocrErrorsMasked = 0;
    int32_t ocrFields = 0;
    bool ocrRead = false;
    int32_t peerId = -1, peerInliers = 0;
    double peerMs = 0.0, peerDetectMs = 0.0;
    std::vector<double> peerErrors;
};

// The template frame of a blank: its lines turned by its skew as a record keeps them.
struct TemplateFrame {
    PageRotation rotation{};
};

void FramePoint(const TemplateFrame& f, double x, double y, double& ox, double& oy) {
    if (!f.rotation.turns) {
        ox = x;
        oy = y;
        return;
    }
    ox = f.rotation.offsetX + x * f.rotation.c - y * f.rotation.s;
    oy = f.rotation.offsetY + x * f.rotation.s + y * f.rotation.c;
}

std::vector<FrameLine> ToFrameLines(const std::vector<quillet::Line>& lines) {
    std::vector<FrameLine> out;
    for (const quillet::Line& l : lines)
        out.push_back(FrameLine{l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew,
                                l.reliable});
    return out;
}

// The description of the designs: each design's fields as text fields, their
// rectangles carried into the template frame (the bounding box of the turned corners).
quillet::FormDescription DescribeDesigns(const std::vector<Design>& designs, const std::vector<TemplateFrame>& frames) {
    quillet::FormDescription description;
    for (size_t i = 0; i < designs.size(); ++i) {
        quillet::FormEntry e;
        e.id = static_cast<int32_t>(i) + 1;
        e.name = designs[i].name;
        e.dpi = 300;
        e.width = designs[i].blank.width;
        e.height = designs[i].blank.height;
        for (size_t k = 0; k < designs[i].fields.size(); ++k) {
            const identify::Field& f = designs[i].fields[k];
            double l = 1e9, t = 1e9, r = -1e9, b = -1e9;
            for (const auto& [x, y] : {std::make_pair(f.left, f.top), std::make_pair(f.right, f.top),
                                       std::make_pair(f.left, f.bottom), std::make_pair(f.right, f.bottom)}) {
                double fx = 0, fy = 0;
                FramePoint(frames[i], x, y, fx, fy);
                l = std::min(l, fx), t = std::min(t, fy), r = std::max(r, fx), b = std::max(b, fy);
            }
            quillet::FormField field;
            field.name = "field_" + std::to_string(k + 1);
            field.kind = quillet::FieldKind::kText;
            field.box = quillet::Rect{static_cast<int32_t>(std::lround(l)), static_cast<int32_t>(std::lround(t)),
                                      static_cast<int32_t>(std::lround(r)), static_cast<int32_t>(std::lround(b))};
            e.fields.push_back(field);
        }
        description.Put(e);
    }
    return description;
}

// The drawing with its ruling lines taken off by their exact masks.
fixtures::Page EraseByMasks(const fixtures::Page& drawing) {
    fixtures::Page p = drawing;
    for (uint8_t& l : p.label)
        if (l == fixtures::kLineInk) l = fixtures::kWhite;
    return p;
}

// Edit distances of the fields read against the text typed in them (fields typed
// into only), added to the row.
void ScoreFields(const quillet::ExtractResult& x, const std::vector<std::string>& typed, int64_t& errors,
                 int64_t* chars, int32_t* fields) {
    for (size_t k = 0; k < x.fields.size() && k < typed.size(); ++k) {
        if (typed[k].empty()) continue;
        errors += quality::EditDistance(x.fields[k].read ? x.fields[k].text : std::string(), typed[k]);
        if (chars != nullptr) *chars += static_cast<int64_t>(typed[k].size());
        if (fields != nullptr) ++*fields;
    }
}

// Reads the typed fields of a right page twice: on the page the pipeline cleaned,
// and on the page erased by the exact masks (binarized as the pipeline binarizes),
// the crops placed by the same registration.
void ReadTypedFields(quillet::PagePipeline& cleaner, quillet::PagePipeline& binarizer,
                     const quillet::FormDescription& description, const fixtures::Page& drawing,
                     const std::vector<std::string>& typed, int32_t rightId, PageRow& row) {
    const quillet::PageResult rc = cleaner.Run(identify::ScanPage(drawing, row.scan));
    if (rc.Best().id != rightId || !rc.registration.found) return;
    quillet::ExtractOptions eo;
    eo.ocr = true;
    eo.crops = false;
    const quillet::ExtractResult cleaned = quillet::ExtractFields(rc, description, eo);
    const quillet::PageResult rb = binarizer.Run(identify::ScanPage(EraseByMasks(drawing), row.scan));
    if (cleaned.status != quillet::Status::kOk || rb.binarized.width != rc.cleaned.width ||
        rb.binarized.height != rc.cleaned.height)
        return;
    quillet::PageResult masked = rc;
    masked.cleaned = rb.binarized;
    const quillet::ExtractResult byMasks = quillet::ExtractFields(masked, description, eo);
    if (byMasks.status != quillet::Status::kOk) return;
    row.ocrRead = true;
    ScoreFields(cleaned, typed, row.ocrErrorsCleaned, &row.ocrChars, &row.ocrFields);
    ScoreFields(byMasks, typed, row.ocrErrorsMasked, nullptr, nullptr);
}

quillet::PipelineOptions PipelineFor(const Options& o, const std::string& store) {
    quillet::PipelineOptions p;
    p.templatesPath = store;
    p.erase = false;
    p.templateDpi = 300;
    p.profileKeys = o.keys;
    return p;
}

bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--designs") o.designs = std::atoi(value());
        else if (a == "--fills") o.fills = std::atoi(value());
        else if (a == "--unknown") o.unknown = std::atoi(value());
        else if (a == "--jobs") o.jobs = std::max(1, std::atoi(value()));
        else if (a == "--store") o.store = std::atoi(value());
        else if (a == "--no-peer") o.peer = false;
        else if (a == "--no-ocr") o.ocr = false;
        else if (a == "--tsv") o.tsv = value();
        else if (a == "--dir") o.dir = value();
        else if (a == "--keys") {
            std::string list = value();
            size_t start = 0;
            while (start < list.size()) {
                size_t end = list.find(',', start);
                if (end == std::string::npos) end = list.size();
                const std::string kv = list.substr(start, end - start);
                const size_t eq = kv.find('=');
                if (eq != std::string::npos) o.keys.emplace_back(kv.substr(0, eq), kv.substr(eq + 1));
                start = end + 1;
            }
        } else {
            std::fprintf(stderr, "identify-bench: unknown argument '%s'\n", a.c_str());
            return false;
        }
    }
    return o.designs > 0 && o.fills > 0 && o.unknown >= 0;
}

// The scan of fill j: skew up to 3 degrees, shifts up to 150 px, scale 0.97-1.03,
// noise; fills 8 and 9 (of every ten) at 200 dpi.
identify::ScanSetting ScanFor(uint32_t seed, int32_t fill) {
    fixtures::Lcg rng(seed);
    identify::ScanSetting s;
    s.skew = rng.Between(-3.0, 3.0) * 3.141592653589793 / 180.0;
    s.scale = rng.Between(0.97, 1.03);
    s.shiftX = rng.Between(-150.0, 150.0);
    s.shiftY = rng.Between(-150.0, 150.0);
    s.dpi = fill % 10 >= 8 ? 200 : 300;
    s.noise = rng.Range(6, 20);
    s.specksPerMillion = rng.Range(100, 800);
    s.seed = seed;
    return s;
}

double Quantile(std::vector<double> v, double q) {
    if (v.empty()) return NAN;
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(at);
    const size_t hi = std::min(v.size() - 1, lo + 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// Up to 40 of the design's reference points, evenly taken.
std::vector<std::pair<double, double>> References(const Design& d) {
    std::vector<std::pair<double, double>> out;
    const size_t n = d.references.size(), step = std::max<size_t>(1, n / 40);
    for (size_t i = 0; i < n; i += step) out.push_back(d.references[i]);
    return out;
}

struct Method {
    const char* name;
    // id and acceptance score of a row
    int32_t (*id)(const PageRow&);
    double (*score)(const PageRow&);
};

int32_t DesignId(int32_t design) { return design + 1; }

// Accuracy when only pages at or above `t` are accepted, and false accepts of unknown pages.
void AtThreshold(const std::vector<PageRow>& rows, bool heldOut, const Method& m, double t, double& accuracy,
                 double& falseAccepts, int32_t& known, int32_t& unknown) {
    int32_t ok = 0, fa = 0;
    known = unknown = 0;
    for (const PageRow& r : rows) {
        if (r.heldOut != heldOut) continue;
        const bool accepted = m.score(r) >= t && m.id(r) >= 0;
        if (r.design >= 0) {
            ++known;
            ok += accepted && m.id(r) == DesignId(r.design);
        } else {
            ++unknown;
            fa += accepted;
        }
    }
    accuracy = known > 0 ? static_cast<double>(ok) / known : NAN;
    falseAccepts = unknown > 0 ? static_cast<double>(fa) / unknown : NAN;
}

// The highest threshold at which the tuning half keeps 99 % accuracy (or, when it
// never does, the one of the highest accuracy: the lowest score of a right answer).
double ChooseThreshold(const std::vector<PageRow>& rows, const Method& m) {
    std::vector<double> candidates{0.0};
    for (const PageRow& r : rows)
        if (!r.heldOut) candidates.push_back(m.score(r));
    std::sort(candidates.begin(), candidates.end());
    double best = 0.0, bestAccuracy = -1.0;
    for (const double t : candidates) {
        double acc = 0, fa = 0;
        int32_t k = 0, u = 0;
        AtThreshold(rows, false, m, t, acc, fa, k, u);
        if (acc >= 0.99) best = t;
        if (acc > bestAccuracy + 1e-12 && bestAccuracy < 0.99) {
            bestAccuracy = acc;
            if (acc < 0.99) best = t;
        }
    }
    return best;
}

void Report(const std::vector<PageRow>& rows, const Method& m, bool smallStore, bool peer, int32_t storeSize) {
    const double t = ChooseThreshold(rows, m);
    std::printf("\n== %s (store of %d)\n", m.name, storeSize);
    std::printf("threshold chosen on the tuning half: %.4f\n", t);
    for (const bool heldOut : {false, true}) {
        int32_t known = 0, unknown = 0, top1 = 0;
        std::vector<double> errors, times;
        std::map<int32_t, std::pair<int32_t, int32_t>> byDpi;
        for (const PageRow& r : rows) {
            if (r.heldOut != heldOut) continue;
            times.push_back(peer ? r.peerMs : (smallStore ? r.smallMs : r.largeMs));
            if (r.design < 0) {
                ++unknown;
                continue;
            }
            ++known;
            const bool right = m.id(r) == DesignId(r.design);
            top1 += right;
            byDpi[r.dpi].first += right;
            byDpi[r.dpi].second += 1;
            if (right && smallStore) {
                const std::vector<double>& e = peer ? r.peerErrors : r.errors;
                errors.insert(errors.end(), e.begin(), e.end());
            }
        }
        double acc = 0, fa = 0;
        int32_t k = 0, u = 0;
        AtThreshold(rows, heldOut, m, t, acc, fa, k, u);
        std::printf("%-9s pages %d known + %d unknown: top-1 %.2f %%", heldOut ? "held-out" : "tuning", known, unknown,
                    known ? 100.0 * top1 / known : NAN);
        for (const auto& [dpi, c] : byDpi) std::printf(" (%d dpi %d/%d)", dpi, c.first, c.second);
        std::printf("; at the threshold: accuracy %.2f %%, false accepts %.2f %%\n", 100.0 * acc, 100.0 * fa);
        if (smallStore)
            std::printf("          registration error at reference points (right pages): median %.2f px, 95th %.2f px,"
                        " max %.2f px (%zu points)\n",
                        Quantile(errors, 0.5), Quantile(errors, 0.95),
                        errors.empty() ? NAN : *std::max_element(errors.begin(), errors.end()), errors.size());
        std::printf("          time per page (matching%s): median %.2f ms, mean %.2f ms\n",
                    peer ? ", key points and homographies" : "", Quantile(times, 0.5),
                    times.empty() ? NAN : [&] { double s = 0; for (double x : times) s += x; return s / times.size(); }());
        if (peer) {
            std::vector<double> large;
            for (const PageRow& r : rows)
                if (r.heldOut == heldOut) large.push_back(r.peerDetectMs + (r.peerMs - r.peerDetectMs) * 1000.0 / storeSize);
            std::printf("          time per page with 1,000 templates (page key points + the measured matching "
                        "cost per template x 1,000): median %.0f ms\n",
                        Quantile(large, 0.5));
        }
        if (heldOut) {
            std::printf("          held-out curve (threshold: accuracy / false accepts):");
            std::vector<double> ts;
            for (const PageRow& r : rows)
                if (r.heldOut) ts.push_back(m.score(r));
            std::sort(ts.begin(), ts.end());
            for (int q = 0; q <= 10; ++q) {
                const double tq = Quantile(ts, q / 10.0);
                AtThreshold(rows, true, m, tq, acc, fa, k, u);
                std::printf(" %.3f: %.1f/%.1f", tq, 100 * acc, 100 * fa);
            }
            std::printf("\n");
        }
    }
}

// Field OCR: the character error rate of the typed fields on the cleaned pages
// and on the same pages erased by the exact masks.
void ReportOcr(const std::vector<PageRow>& rows) {
    std::printf("\n== field OCR of the typed fields (right pages of the designs' store; the same crops, "
                "registered, read as one line)\n");
    for (const bool heldOut : {false, true}) {
        int64_t chars = 0, cleaned = 0, masked = 0;
        int32_t fields = 0, pages = 0, known = 0;
        for (const PageRow& r : rows) {
            if (r.heldOut != heldOut || r.design < 0) continue;
            ++known;
            if (!r.ocrRead) continue;
            ++pages;
            fields += r.ocrFields;
            chars += r.ocrChars;
            cleaned += r.ocrErrorsCleaned;
            masked += r.ocrErrorsMasked;
        }
        std::printf("%-9s %d of %d pages, %d fields, %lld characters: CER cleaned %.2f %%, erased by the exact masks "
                    "%.2f %% (difference %+.2f points)\n",
                    heldOut ? "held-out" : "tuning", pages, known, fields, static_cast<long long>(chars),
                    chars ? 100.0 * cleaned / chars : NAN, chars ? 100.0 * masked / chars : NAN,
                    chars ? 100.0 * (cleaned - masked) / chars : NAN);
    }
    std::printf("          by kind (both halves), CER cleaned / erased by the masks:");
    for (int32_t kind = 0; kind < identify::kKindCount; ++kind) {
        int64_t chars = 0, cleaned = 0, masked = 0;
        for (const PageRow& r : rows) {
            if (r.design < 0 || r.design % identify::kKindCount != kind || !r.ocrRead) continue;
            chars += r.ocrChars;
            cleaned += r.ocrErrorsCleaned;
            masked += r.ocrErrorsMasked;
        }
        std::printf(" %s %.1f / %.1f %%", identify::KindName(kind), chars ? 100.0 * cleaned / chars : NAN,
                    chars ? 100.0 * masked / chars : NAN);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) return 2;
    const std::string mk = "mkdir -p '" + o.dir + "'";
    if (std::system(mk.c_str()) != 0) return 3;
    std::vector<std::string> fonts;
    for (int32_t f = 0; f < quality::kFontCount; ++f) fonts.push_back(quality::FontPath(f));

    // Designs: kinds in turn; forms not in the store from seeds of their own.
    std::vector<Design> designs, strangers;
    for (int32_t i = 0; i < o.designs; ++i)
        designs.push_back(identify::MakeDesign(i % identify::kKindCount, static_cast<uint32_t>(i / identify::kKindCount + 1)));
    for (int32_t u = 0; u < o.unknown; ++u)
        strangers.push_back(identify::MakeDesign(u % identify::kKindCount, static_cast<uint32_t>(1000 + u)));

    // Templates from the blanks through the pipeline, as `quillet template` makes them.
    const std::string smallStore = o.dir + "/designs.tpl", largeStore = o.dir + "/store-large.tpl";
    CTemplateStore records;
    std::vector<TemplateFrame> frames(designs.size());
    std::vector<quillet::PageImage> blanks;
    {
        quillet::PipelineOptions p;
        p.erase = false;
        p.profileKeys = o.keys;
        quillet::PagePipeline pipeline(p);
        for (size_t i = 0; i < designs.size(); ++i) {
            identify::ScanSetting straight;
            straight.noise = 0;
            straight.specksPerMillion = 0;
            blanks.push_back(identify::ScanPage(designs[i].blank, straight));
            const quillet::PageResult r = pipeline.Run(blanks.back());
            const std::vector<FrameLine> h = ToFrameLines(r.horizontal), v = ToFrameLines(r.vertical);
            auto record = std::make_unique<LineTemplate>();
            if (!r.detected || BuildTemplateRecord(DesignId(static_cast<int32_t>(i)), h.data(), static_cast<int32_t>(h.size()),
                                                   v.data(), static_cast<int32_t>(v.size()), r.width, r.height, r.skew,
                                                   *record, nullptr, nullptr) != kBuildDone ||
                WriteTemplateRecord(smallStore, *record, i > 0) != kTemplateWriteDone || !records.Append(*record)) {
                std::fprintf(stderr, "identify-bench: no template for %s\n", designs[i].name.c_str());
                return 1;
            }
            frames[i].rotation = MakePageRotation(r.width, r.height, r.skew);
        }
    }
    if (o.store > 0 && !identify::WriteStoreWithVariants(records, o.store, largeStore)) {
        std::fprintf(stderr, "identify-bench: cannot write %s\n", largeStore.c_str());
        return 3;
    }
#ifdef QUILLET_IDENTIFY_PEER
    identify::COrbPeer peer;
    if (o.peer)
        for (size_t i = 0; i < blanks.size(); ++i) peer.AddTemplate(DesignId(static_cast<int32_t>(i)), blanks[i]);
#else
    o.peer = false;
#endif
    blanks.clear();

    // The pages: every design's fills, then the strangers, one fill each.
    std::vector<PageRow> rows;
    for (int32_t i = 0; i < o.designs; ++i)
        for (int32_t j = 0; j < o.fills; ++j) {
            PageRow r;
            r.design = i;
            r.fill = j;
            r.heldOut = i % 2 == 1;
            r.scan = ScanFor(static_cast<uint32_t>(i * 1000 + j + 17), j);
            rows.push_back(r);
        }
    for (int32_t u = 0; u < o.unknown; ++u) {
        PageRow r;
        r.design = -1;
        r.fill = u;
        r.heldOut = u % 2 == 1;
        r.scan = ScanFor(static_cast<uint32_t>(900000 + u), u);
        rows.push_back(r);
    }

    std::atomic<size_t> next{0};
    std::mutex printMutex;
    o.ocr = o.ocr && quillet::FieldOcrAvailable();
    const quillet::FormDescription description = DescribeDesigns(designs, frames);
    const auto work = [&]() {
        quillet::PipelineOptions cleaning = PipelineFor(o, smallStore);
        cleaning.erase = true;
        quillet::PipelineOptions binarizing;
        binarizing.erase = false;
        binarizing.keepBinarized = true;
        binarizing.profileKeys = o.keys;
        quillet::PagePipeline cleaner(cleaning), binarizer(binarizing);
        quillet::PagePipeline small(PipelineFor(o, smallStore));
        quillet::PagePipeline large(PipelineFor(o, o.store > 0 ? largeStore : smallStore));
        for (size_t k = next++; k < rows.size(); k = next++) {
            PageRow& row = rows[k];
            const Design& d = row.design >= 0 ? designs[static_cast<size_t>(row.design)] : strangers[static_cast<size_t>(row.fill)];
            std::vector<std::string> typed;
            const fixtures::Page drawing = identify::FillDesign(d, static_cast<uint32_t>(row.fill + 1), fonts, &typed);
            const quillet::PageImage page = identify::ScanPage(drawing, row.scan);
            row.dpi = row.scan.dpi;
            const quillet::PageResult rs = small.Run(page);
            row.smallId = rs.Best().id;
            row.smallScore = rs.Best().score;
            row.smallAgreement = rs.registration.found ? rs.registration.agreement : 0.0;
            if (rs.registration.found && row.smallId >= 1 && row.smallId <= records.Count()) {
                const quillet::Registration& g = rs.registration;
                const std::vector<FrameLine> h = ToFrameLines(rs.horizontal), v = ToFrameLines(rs.vertical);
                const Similarity t{g.scale * std::cos(g.rotation), g.scale * std::sin(g.rotation), g.shiftX, g.shiftY};
                row.smallParts = MeasureLineAgreement(records.Record(row.smallId - 1), h.data(),
                                                      static_cast<int32_t>(h.size()), v.data(),
                                                      static_cast<int32_t>(v.size()), t);
            }
            row.smallMs = rs.times.matchMs;
            row.pageMs = rs.times.TotalMs();
            if (o.store > 0) {
                const quillet::PageResult rl = large.Run(page);
                row.largeId = rl.Best().id;
                row.largeScore = rl.Best().score;
                row.largeAgreement = rl.registration.found ? rl.registration.agreement : 0.0;
                row.largeMs = rl.times.matchMs;
            }
            const auto refs = References(d);
            if (row.design >= 0 && row.smallId == DesignId(row.design) && rs.registration.found) {
                const quillet::Registration& g = rs.registration;
                row.registered = true;
                row.scaleFound = g.scale;
                const double c = std::cos(g.rotation), s = std::sin(g.rotation);
                for (const auto& [x, y] : refs) {
                    double sx = 0, sy = 0, tx = 0, ty = 0;
                    identify::DrawingToScan(row.scan, d.blank.width, d.blank.height, x, y, sx, sy);
                    FramePoint(frames[static_cast<size_t>(row.design)], x, y, tx, ty);
                    const double fx = g.scale * (c * sx - s * sy) + g.shiftX;
                    const double fy = g.scale * (s * sx + c * sy) + g.shiftY;
                    row.errors.push_back(std::hypot(fx - tx, fy - ty));
                }
            }
            if (o.ocr && row.design >= 0)
                ReadTypedFields(cleaner, binarizer, description, drawing, typed, DesignId(row.design), row);
#ifdef QUILLET_IDENTIFY_PEER
            if (o.peer) {
                const identify::PeerResult pr = peer.Identify(page);
                row.peerId = pr.id;
                row.peerInliers = pr.inliers;
                row.peerMs = pr.ms;
                row.peerDetectMs = pr.detectMs;
                if (row.design >= 0 && pr.id == DesignId(row.design) && pr.found) {
                    for (const auto& [x, y] : refs) {
                        double sx = 0, sy = 0, tx = 0, ty = 0, fx = 0, fy = 0;
                        identify::DrawingToScan(row.scan, d.blank.width, d.blank.height, x, y, sx, sy);
                        FramePoint(frames[static_cast<size_t>(row.design)], x, y, tx, ty);
                        identify::PeerApply(pr, sx, sy, fx, fy);
                        row.peerErrors.push_back(std::hypot(fx - tx, fy - ty));
                    }
                }
            }
#endif
            std::lock_guard<std::mutex> lock(printMutex);
            std::fprintf(stderr, "\r%zu/%zu pages", k + 1, rows.size());
        }
    };
    std::vector<std::thread> workers;
    for (int32_t j = 0; j < o.jobs; ++j) workers.emplace_back(work);
    for (std::thread& t : workers) t.join();
    std::fprintf(stderr, "\n");

    std::printf("identify-bench: %d designs x %d fills, %d forms not in the store; tuning: even designs, "
                "held-out: odd designs; %d workers\n",
                o.designs, o.fills, o.unknown, o.jobs);
    const Method quilletSmall{"quillet, the designs' store", [](const PageRow& r) { return r.smallId; },
                              [](const PageRow& r) { return r.smallScore; }};
    const Method quilletLarge{"quillet, the large store", [](const PageRow& r) { return r.largeId; },
                              [](const PageRow& r) { return r.largeScore; }};
    const Method orb{"ORB + RANSAC peer, the designs' store", [](const PageRow& r) { return r.peerId; },
                     [](const PageRow& r) { return static_cast<double>(r.peerInliers); }};
    const Method agreeSmall{"quillet accepting by line agreement, the designs' store",
                            [](const PageRow& r) { return r.smallId; }, [](const PageRow& r) { return r.smallAgreement; }};
    const Method agreeLarge{"quillet accepting by line agreement, the large store",
                            [](const PageRow& r) { return r.largeId; }, [](const PageRow& r) { return r.largeAgreement; }};
    Report(rows, quilletSmall, true, false, o.designs);
    if (o.store > 0) Report(rows, quilletLarge, false, false, o.store);
    Report(rows, agreeSmall, true, false, o.designs);
    if (o.store > 0) Report(rows, agreeLarge, false, false, o.store);
    if (o.peer) Report(rows, orb, true, true, o.designs);
    if (o.ocr) ReportOcr(rows);

    if (!o.tsv.empty()) {
        FILE* f = std::fopen(o.tsv.c_str(), "w");
        if (f == nullptr) return 3;
        std::fprintf(f, "design\tfill\theld_out\tdpi\tskew_deg\tscale\tshift_x\tshift_y\tid\tscore\tlarge_id\t"
                        "large_score\tmatch_ms\tlarge_match_ms\tscale_found\tmedian_error\tpeer_id\tpeer_inliers\t"
                        "peer_ms\tpeer_median_error\tagreement\tlarge_agreement\ttemplate_cover\tpage_cover\tend_share\t"
                        "ocr_chars\tocr_errors_cleaned\tocr_errors_masked\n");
        for (const PageRow& r : rows)
            std::fprintf(f, "%d\t%d\t%d\t%d\t%.3f\t%.4f\t%.1f\t%.1f\t%d\t%.4f\t%d\t%.4f\t%.2f\t%.2f\t%.4f\t%.2f\t%d\t%d\t%.1f\t%.2f\t%.4f\t%.4f\t%.4f\t%.4f\t%.4f\t%lld\t%lld\t%lld\n",
                         r.design, r.fill, r.heldOut ? 1 : 0, r.dpi, r.scan.skew * 180.0 / 3.141592653589793,
                         r.scan.scale, r.scan.shiftX, r.scan.shiftY, r.smallId, r.smallScore, r.largeId, r.largeScore,
                         r.smallMs, r.largeMs, r.scaleFound, Quantile(r.errors, 0.5), r.peerId, r.peerInliers,
                         r.peerMs, Quantile(r.peerErrors, 0.5), r.smallAgreement, r.largeAgreement,
                         r.smallParts.templateCover, r.smallParts.pageCover, r.smallParts.endShare,
                         static_cast<long long>(r.ocrChars), static_cast<long long>(r.ocrErrorsCleaned),
                         static_cast<long long>(r.ocrErrorsMasked));
        std::fclose(f);
    }
    return 0;
}

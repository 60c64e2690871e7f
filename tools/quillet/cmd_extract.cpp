// quillet extract: identifies the form of each page, registers the page on its
// template and writes each field of the form description: the cleaned crop as PNG
// and one JSON record per page; and erase's form options, which share the run.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands.h"
#include "form_pages.h"
#include "option_values.h"
#include "quillet/forms.hpp"
#include "quillet/page_files.hpp"
#include "tool_io.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

json BoxJson(const quillet::Rect& r) { return json::array({r.left, r.top, r.right, r.bottom}); }

// A field name as part of a file name: letters, digits, '-', '_' and '.' kept.
std::string FileSafe(const std::string& name) {
    std::string s;
    for (char c : name) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '_' || c == '.';
        s += keep ? c : '_';
    }
    return s.empty() || s[0] == '.' ? "_" + s : s;
}

// The stem of a page's outputs: the input's name, with the page number on multi-page files.
std::string PageStem(const std::string& input, int32_t page, int32_t pages) {
    std::string stem = fs::path(input).stem().string();
    if (stem.empty()) stem = "page";
    if (pages > 1) stem += ".p" + std::to_string(page + 1);
    return stem;
}

json FieldJson(const quillet::FieldResult& f, const std::string& crop) {
    json j = {{"name", f.name}, {"kind", quillet::FieldKindName(f.kind)}, {"template_box", BoxJson(f.templateBox)}};
    if (f.kind == quillet::FieldKind::kComb) j["boxes"] = f.combBoxes;
    j["on_page"] = f.onPage;
    if (f.onPage) {
        j["page_box"] = BoxJson(f.pageBox);
        j["crop_box"] = BoxJson(f.cropBox);
    }
    if (!crop.empty()) j["crop"] = crop;
    if (f.kind == quillet::FieldKind::kCheckbox) {
        j["mark_share"] = f.markShare;
        j["marked"] = f.marked;
    }
    if (f.read) {
        j["text"] = f.text;
        j["confidence"] = f.confidence;
    }
    return j;
}

json PageJson(const std::string& input, int32_t page, const quillet::PageResult& r, const quillet::ExtractResult& x) {
    json j = {{"input", input}, {"page", page}, {"width", r.width}, {"height", r.height}, {"dpi", r.dpi}};
    j["matched"] = x.status == quillet::Status::kOk;
    j["template"] = x.templateId;
    j["score"] = x.score;
    if (x.status != quillet::Status::kOk) j["reason"] = x.reason;
    if (x.status == quillet::Status::kOk) {
        j["form"] = x.formName;
        const quillet::Registration& g = x.registration;
        j["registration"] = {{"rotation", g.rotation}, {"scale", g.scale},     {"shift_x", g.shiftX},
                             {"shift_y", g.shiftY},    {"residual", g.residual}, {"paired_lines", g.pairedLines},
                             {"agreement", g.agreement}};
    }
    j["fields"] = json::array();
    return j;
}

bool Fail(const std::string& message, int code, int& exitCode) {
    std::fprintf(stderr, "quillet: %s\n", message.c_str());
    if (code > exitCode) exitCode = code;
    return false;
}

// Writes the crops and the record of one page. False when a file cannot be written.
bool WriteFields(const FormPageOptions& opts, const std::string& stem, const quillet::ExtractResult& x,
                 json& record, int& exitCode) {
    for (const quillet::FieldResult& f : x.fields) {
        std::string crop;
        if (!opts.fieldsDir.empty() && !f.crop.Empty()) {
            crop = (fs::path(opts.fieldsDir) / (stem + "." + FileSafe(f.name) + ".png")).string();
            std::string why;
            if (quillet::WritePageFile(crop, f.crop, why) != quillet::Status::kOk)
                return Fail("cannot write '" + crop + "': " + why, kExitFile, exitCode);
        }
        record["fields"].push_back(FieldJson(f, crop));
    }
    if (opts.fieldsDir.empty()) return true;
    const std::string path = (fs::path(opts.fieldsDir) / (stem + ".fields.json")).string();
    const std::string text = record.dump(2) + "\n";
    std::string why;
    if (quillet::WriteTextFile(path, text, why) != quillet::Status::kOk)
        return Fail("cannot write '" + path + "': " + why, kExitFile, exitCode);
    return true;
}

void PrintSummary(const std::string& input, int32_t page, int32_t pages, const quillet::ExtractResult& x) {
    const std::string where = pages > 1 ? input + " page " + std::to_string(page + 1) : input;
    if (x.status != quillet::Status::kOk) {
        std::printf("%s: no fields: %s\n", where.c_str(), x.reason.c_str());
        return;
    }
    int32_t marked = 0, boxes = 0, read = 0;
    for (const quillet::FieldResult& f : x.fields) {
        if (f.kind == quillet::FieldKind::kCheckbox) {
            ++boxes;
            marked += f.marked ? 1 : 0;
        }
        read += f.read ? 1 : 0;
    }
    std::printf("%s: form '%s' (template %d, score %.3f, residual %.1f px): %zu fields, %d of %d check boxes marked",
                where.c_str(), x.formName.c_str(), x.templateId, x.score, x.registration.residual, x.fields.size(),
                marked, boxes);
    if (read > 0) std::printf(", %d read", read);
    std::printf("\n");
}

// One page: processed, its fields cut, the outputs written. Returns true when it matched.
bool RunPage(const FormPageOptions& opts, quillet::PagePipeline& pipeline, const quillet::FormDescription& forms,
             const std::string& input, int32_t index, int32_t pages, const quillet::PageImage& page,
             quillet::PageFileWriter* cleaned, int& exitCode) {
    const quillet::PageResult r = pipeline.Run(page);
    if (r.status == quillet::Status::kBadOptions)
        return Fail("'" + input + "': " + r.reason, kExitUsage, exitCode);
    if (r.status != quillet::Status::kOk && r.status != quillet::Status::kNothingFound &&
        r.status != quillet::Status::kRejected)
        return Fail("'" + input + "': " + r.reason, kExitFile, exitCode);
    quillet::ExtractOptions eo;
    eo.markSharePerMille = opts.markShare;
    eo.ocr = opts.ocr;
    eo.crops = !opts.fieldsDir.empty();
    const quillet::ExtractResult x = quillet::ExtractFields(r, forms, eo);
    if (x.status == quillet::Status::kBadOptions) return Fail("'" + input + "': " + x.reason, kExitUsage, exitCode);
    const std::string stem = PageStem(input, index, pages);
    json record = PageJson(input, index, r, x);
    if (!WriteFields(opts, stem, x, record, exitCode)) return false;
    if (opts.page.json) {
        std::printf("%s\n", record.dump().c_str());
    } else {
        PrintSummary(input, index, pages, x);
    }
    const quillet::FormEntry* entry = x.status == quillet::Status::kOk ? forms.Find(x.templateId) : nullptr;
    quillet::PageImage registered;
    if (opts.registerPages && entry != nullptr) {
        std::string why;
        if (!quillet::RegisterPage(r, *entry, registered, why))
            return Fail("'" + input + "': cannot register the page: " + why, kExitFile, exitCode);
    }
    std::string why;
    if (cleaned != nullptr) {
        // erase: the registered page when asked and matched, else the cleaned page as it is.
        const quillet::PageImage& out = registered.Empty() ? r.cleaned : registered;
        if (cleaned->Append(out, why) != quillet::Status::kOk)
            return Fail("cannot write the cleaned page: " + why, kExitFile, exitCode);
    } else if (!registered.Empty() && !opts.fieldsDir.empty()) {
        const std::string path = (fs::path(opts.fieldsDir) / (stem + ".registered.png")).string();
        if (quillet::WritePageFile(path, registered, why) != quillet::Status::kOk)
            return Fail("cannot write '" + path + "': " + why, kExitFile, exitCode);
    }
    return x.status == quillet::Status::kOk;
}

int CheckOptions(const FormPageOptions& opts, quillet::PipelineOptions& pipeline, quillet::FormDescription& forms) {
    if (opts.page.templates.empty()) {
        std::fprintf(stderr, "quillet: --templates FILE is needed to identify the form\n");
        return kExitUsage;
    }
    if (int rc = PipelineOptionsFor(opts.page, PageCommand::kErase, pipeline); rc != kExitDone) return rc;
    pipeline.minScore = opts.page.minScore;
    pipeline.deskew = false;
    std::string why;
    const quillet::Status s = quillet::ReadFormDescription(opts.forms, forms, why);
    if (s != quillet::Status::kOk) {
        std::fprintf(stderr, "quillet: %s\n", why.c_str());
        return s == quillet::Status::kFileError ? kExitFile : kExitUsage;
    }
    // Templates made at another resolution than the page's are matched at the ratio of
    // the two, each at its own entry's resolution.
    pipeline.templateDpi = forms.CommonDpi();
    pipeline.templateDpis = forms.TemplateDpis();
    if (opts.ocr && !quillet::FieldOcrAvailable()) {
        std::fprintf(stderr, "quillet: --ocr: this build has no OCR (Tesseract's library was not found when it "
                             "was built)\n");
        return kExitUsage;
    }
    if (!opts.fieldsDir.empty()) {
        std::error_code ec;
        fs::create_directories(opts.fieldsDir, ec);
        if (ec) {
            std::fprintf(stderr, "quillet: cannot make the directory '%s': %s\n", opts.fieldsDir.c_str(),
                         ec.message().c_str());
            return kExitFile;
        }
    }
    return kExitDone;
}

}  // namespace

void AddFormOptions(CLI::App& sub, FormPageOptions& opts) {
    sub.add_option("--templates", opts.page.templates, "template file: identifies the form of each page");
    sub.add_option("--forms", opts.forms, "form description (JSON): the fields of each template");
    sub.add_option("--min-score", opts.page.minScore, "a best template score below this gives no fields")
        ->check(CLI::Range(0.0, 1.0));
    sub.add_option("--mark-share", opts.markShare,
                   "ink inside a check box, per mille of its inside, from which it counts as marked (default 40)")
        ->check(CLI::Range(0, 1000));
    sub.add_flag("--ocr", opts.ocr, "read text and digits fields (builds with Tesseract)");
}

int RunFormPages(const FormPageOptions& opts) {
    quillet::PipelineOptions options;
    quillet::FormDescription forms;
    if (int rc = CheckOptions(opts, options, forms); rc != kExitDone) return rc;
    quillet::PagePipeline pipeline(options);
    quillet::PageFileReader reader;
    reader.maxPixels = options.maxPixels;
    reader.maxFileSize = options.maxFileSize;
    reader.maxMemory = options.maxMemory;
    int exitCode = kExitDone;
    bool anyMatched = false;
    for (const std::string& input : opts.inputs) {
        std::string why;
        if (reader.Open(input, why) != quillet::Status::kOk) {
            Fail("cannot read '" + input + "': " + ReadFailureReason(input, why), kExitFile, exitCode);
            continue;
        }
        quillet::PageFileWriter writer;
        const bool erase = !opts.cleanedOut.empty();
        if (erase && writer.Open(opts.cleanedOut, why) != quillet::Status::kOk) {
            Fail("cannot write '" + opts.cleanedOut + "': " + why, kExitFile, exitCode);
            continue;
        }
        const int32_t pages = reader.PageCount();
        bool complete = true;
        for (int32_t i = 0; i < pages; ++i) {
            quillet::PageImage page;
            if (reader.ReadPage(i, page, why) != quillet::Status::kOk) {
                Fail("cannot read '" + input + "' page " + std::to_string(i + 1) + ": " + why, kExitFile, exitCode);
                complete = false;
                break;
            }
            const int before = exitCode;
            anyMatched |= RunPage(opts, pipeline, forms, input, i, pages, page, erase ? &writer : nullptr, exitCode);
            if (exitCode != before && exitCode >= kExitUsage) complete = false;
        }
        if (erase && complete && writer.Commit(why) != quillet::Status::kOk)
            Fail("cannot write '" + opts.cleanedOut + "': " + why, kExitFile, exitCode);
    }
    if (exitCode == kExitDone && !anyMatched) exitCode = kExitNothingFound;
    return exitCode;
}

int RunEraseWithForms(const PageCommandOptions& page, FormPageOptions forms) {
    if (forms.forms.empty()) {
        std::fprintf(stderr, "quillet: erase --fields and --register want --forms FILE (and --templates FILE)\n");
        return kExitUsage;
    }
    if (!page.outDir.empty() || page.args.size() != 2 || page.args[0] == "-" || page.args[1] == "-") {
        std::fprintf(stderr, "quillet: erase --fields and --register take the form IN OUT (files)\n");
        return kExitUsage;
    }
    forms.page = page;
    forms.inputs = {page.args[0]};
    forms.cleanedOut = page.args[1];
    return RunFormPages(forms);
}

void AddExtractCommand(CLI::App& app, int& exitCode) {
    auto opts = std::make_shared<FormPageOptions>();
    CLI::App* sub = app.add_subcommand("extract", "cut the fields of known forms: crops and a JSON record per page");
    sub->add_option("IN", opts->inputs, "page images (every page of each file)")->required();
    AddFormOptions(*sub, *opts);
    sub->get_option("--templates")->required();
    sub->get_option("--forms")->required();
    opts->fieldsDir = ".";
    sub->add_option("-o,--out-dir", opts->fieldsDir, "directory of the crops and records (default: the current one)");
    sub->add_flag("--register", opts->registerPages,
                  "also write each cleaned page turned and shifted into its template's frame");
    sub->add_flag("--json", opts->page.json, "print each page's record as one JSON line");
    AddDetectionOptions(*sub, opts->page);
    AddInputLimitOptions(*sub, opts->page);
    sub->footer(std::string("Examples:\n"
                            "  quillet extract scan.png --templates forms.tpl --forms forms.json -o fields/\n"
                            "  quillet extract scans/*.tif --templates forms.tpl --forms forms.json --ocr --json\n\n") +
                kExitCodesHelp);
    sub->callback([opts, &exitCode] { exitCode = RunFormPages(*opts); });
}

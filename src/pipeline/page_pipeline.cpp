// One page through the engine core: the template file read once per pipeline and a
// new detector per page; the page loaded into the engine's working image (binarized
// straight from the caller's rows, the one copy on its way in, and kept in the
// result's cleaned page, which erasure then erases in place), the resolution
// estimated from it when asked, then detection, erasure and matching.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

#include "detect/detect_params.h"
#include "detect/presets.h"
#include "engine/line_engine.h"
#include "match/registration.h"
#include "pipeline/deskew.h"
#include "pipeline/dpi_estimate.h"
#include "pipeline/page_convert.h"
#include "platform/file_access.h"
#include "platform/profile.h"
#include "platform/profile_check.h"
#include "platform/task_pool.h"
#include "quillet/pipeline.hpp"
#include "settings/key_table.h"
#include "settings/profile_settings.h"

namespace quillet {
namespace {

// Gray conversion types of colour pages: 0 .. 12.
constexpr int32_t kLastGrayType = 12;
// Resolution taken for a page that says nothing (or 72 dpi on a scan-sized page).
constexpr int32_t kAssumedDpi = 300;
// A page of 72 dpi (a writer's default, not a scanner's) larger than this on both
// sides is taken as a scan of kAssumedDpi.
constexpr int32_t kScreenDpi = 72;
// Both sides must exceed this value: a 72 dpi page of 2480x3508 is taken as 300 dpi, while one of
// 1500x2000 keeps its 72.
constexpr int32_t kScreenPageSide = 1500;
// An empty template store: the engine needs a file that opens.
constexpr const char* kNoTemplates = "/dev/null";

// Milliseconds on a clock that never runs backwards. Only the difference of two readings means
// anything.
double Now() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Milliseconds since `start`, added to `stage`.
void AddSince(double start, double& stage) { stage += Now() - start; }

// Overwrites what was set before, so the last failure wins: a page with no lines whose cleaned
// page cannot be allocated ends as kOutOfMemory. It does not stop the caller, which has to return
// by itself.
void Fail(PageResult& r, Status status, std::string reason) {
    r.status = status;
    r.reason = std::move(reason);
}

// A line's end points come from its fit at its first and last run: a line along
// the page's edge whose axis leaves the page (a scan's dark border, turned) gets
// an end a pixel or two outside it. The result holds them on the page; the
// detector's own records, which erasure and matching use, stay as found.
Line ToLine(const FrameLine& l, int32_t width, int32_t height) {
    const auto onPage = [](int32_t v, int32_t size) { return std::clamp(v, 0, std::max(size - 1, 0)); };
    return Line{l.candidate, l.kind, onPage(l.x1, width), onPage(l.y1, height), onPage(l.x2, width),
                onPage(l.y2, height), l.angle, l.width, l.quality, l.offSkew, l.reliable};
}

void CopyLines(const LineSet& from, int32_t width, int32_t height, std::vector<Line>& to) {
    to.clear();
    to.reserve(static_cast<size_t>(std::max(from.count, 0)));
    for (int32_t i = 0; i < from.count; ++i) to.push_back(ToLine(from.lines[i], width, height));
}

bool IsKnownKey(std::string_view key) { return IsProfileKey(std::string(key)); }

}  // namespace

DpiSource EffectiveDpiSource(int32_t optionDpi, const PageImage& page) {
    if (optionDpi > 0) return DpiSource::kOption;
    if (page.dpi <= 0) return DpiSource::kAssumed;
    if (page.dpi == kScreenDpi && page.width > kScreenPageSide && page.height > kScreenPageSide) {
        return DpiSource::kAssumed;
    }
    return DpiSource::kFile;
}

int32_t EffectiveDpi(int32_t optionDpi, const PageImage& page) {
    switch (EffectiveDpiSource(optionDpi, page)) {
        case DpiSource::kOption: return optionDpi;
        case DpiSource::kFile: return page.dpi;
        case DpiSource::kAssumed:
        case DpiSource::kEstimate: break;  // the estimate is the pipeline's, made from the pixels
    }
    return kAssumedDpi;
}

struct PagePipeline::Impl {
    PipelineOptions options;
    // With options.threads above 1: the page's threads, started once; the engine
    // hands it to the binarizer and the detector.
    std::unique_ptr<CTaskPool> pool;
    CLineEngine engine;
    // The template file is read at the first page and kept for the next ones
    // until ReloadTemplates asks for it again.
    bool templatesLoaded = false;

    // Checks what does not depend on the stages. Returns false with the result set.
    bool CheckInputs(const PageImage& page, Rect& rect, PageResult& r) const;
    // The caller's profile file, read once for the page: it opens and every line
    // of it means something, and `profile` is what it says (empty without a file).
    // Returns false with the result set, naming the line.
    bool ReadProfile(CProfileFile& profile, PageResult& r) const;
    // A new detector for the page over the kept store, reading the template file
    // first when it has not been read. Returns false with the result set.
    bool BeginPage(PageResult& r);
    // Hands the preset, the caller's profile and keys to the engine and reads the
    // settings record once for the page.
    ProfileSettings PrepareProfile(CProfileFile profile, bool noPreset);
    void Run(const PageImage& page, PageResult& r);
    // With EstimateDpi on, a page without a plausible resolution of its own
    // takes the one its black-and-white page (the engine's loaded page) shows.
    void EstimateResolution(const PageImage& page, PageResult& r) const;
    // The cleaned page: the erased working page, or without a detected frame the
    // page as binarized, at the input's resolution (or the estimated one).
    void Erase(const PageImage& page, PageResult& r);
    // No cleaned page: the engine lets go of it first when it works in it.
    void DropCleaned(PageResult& r);
    void Match(PageResult& r);
    // The dpi of template `templateId` (its own in templateDpis, else templateDpi) / page dpi when both are known, else 1.
    double ExpectedTemplateScale(const PageResult& r, int32_t templateId) const;
    // The registration on the best template, when it scored above 0.
    void Register(PageResult& r);
    // A match whose registered lines disagree with the template (MatchAgreement) is no match.
    void RejectDisagreeing(PageResult& r);
};

bool PagePipeline::Impl::CheckInputs(const PageImage& page, Rect& rect, PageResult& r) const {
    if (const char* problem = PageProblem(page); problem[0] != '\0') {
        Fail(r, Status::kBadPage, problem);
        return false;
    }
    const int64_t pixels = static_cast<int64_t>(page.width) * page.height;
    if (options.maxPixels > 0 && pixels > options.maxPixels) {
        Fail(r, Status::kPageTooLarge, "page of " + std::to_string(page.width) + "x" + std::to_string(page.height) +
                                           " pixels is above the limit of " + std::to_string(options.maxPixels) +
                                           " pixels");
        return false;
    }
    if (options.grayType < 0 || options.grayType > kLastGrayType) {
        Fail(r, Status::kBadOptions, "gray type " + std::to_string(options.grayType) + " is not 0..12");
        return false;
    }
    if (!IsKnownPreset(options.preset)) {
        Fail(r, Status::kBadOptions, "no preset called '" + options.preset + "'");
        return false;
    }
    for (const auto& key : options.profileKeys) {
        if (!IsProfileKey(key.first)) {
            Fail(r, Status::kBadOptions, "no profile key called '" + key.first + "'");
            return false;
        }
    }
    rect = options.rect.value_or(Rect{0, 0, page.width - 1, page.height - 1});
    if (rect.left > rect.right || rect.top > rect.bottom || rect.left < 0 || rect.top < 0 ||
        rect.right >= page.width || rect.bottom >= page.height) {
        Fail(r, Status::kBadOptions,
             "rectangle " + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                 std::to_string(rect.right) + "," + std::to_string(rect.bottom) + " is not inside the " +
                 std::to_string(page.width) + "x" + std::to_string(page.height) + " page");
        return false;
    }
    return true;
}

bool PagePipeline::Impl::ReadProfile(CProfileFile& profile, PageResult& r) const {
    if (options.profilePath.empty()) return true;
    // The text checked is the text used, even when the file changes meanwhile.
    CFileReader reader;
    std::string text;
    ProfileProblem problem;
    if (!reader.Open(options.profilePath) || !reader.ReadAll(text)) {
        problem = ProfileProblem{0, "cannot read the file"};
    } else if (CheckProfileText(text, kProfileSection, IsKnownKey, problem)) {
        profile.LoadText(text);
        return true;
    }
    if (problem.line == 0) {
        Fail(r, Status::kFileError, "cannot read the profile file '" + options.profilePath + "'");
    } else {
        Fail(r, Status::kBadOptions,
             "profile '" + options.profilePath + "' line " + std::to_string(problem.line) + ": " + problem.what);
    }
    return false;
}

bool PagePipeline::Impl::BeginPage(PageResult& r) {
    if (templatesLoaded) {
        if (engine.BeginPage() == ResultCode::kOk) return true;
        Fail(r, Status::kOutOfMemory, "not enough memory for the detector");
        return false;
    }
    const std::string store = options.templatesPath.empty() ? std::string(kNoTemplates) : options.templatesPath;
    if (engine.LoadTemplates(store.c_str()) != ResultCode::kOk) {
        Fail(r, Status::kFileError, "cannot open the template file '" + store + "'");
        return false;
    }
    templatesLoaded = true;
    return true;
}

ProfileSettings PagePipeline::Impl::PrepareProfile(CProfileFile profile, bool noPreset) {
    ProfileSource source;
    // The pipeline reads a profile only when given one, never ./form.ini.
    source.path = options.profilePath;
    source.noFile = options.profilePath.empty();
    // The preset's keys lie below the profile file, so that a file the caller
    // gives changes them; the caller's keys, then the resolution, win over both.
    if (!noPreset) source.defaults = *FindPreset(options.preset);
    source.overrides.assign(options.profileKeys.begin(), options.profileKeys.end());
    // The keys are read once for the page: EstimateDpi is needed before
    // detection, which takes the record with the page's resolution set in it.
    ProfileSettings settings = SettingsFromProfile(LayerProfile(std::move(profile), source));
    source.settings = settings;
    engine.SetProfileSource(std::move(source));
    return settings;
}

void PagePipeline::Impl::Run(const PageImage& page, PageResult& r) {
    r.width = page.width;
    r.height = page.height;
    const bool noPreset = options.preset.empty() || options.preset == kNoPreset;
    r.preset = noPreset ? std::string(kNoPreset) : options.preset;
    r.profilePath = options.profilePath;
    Rect rect;
    CProfileFile profile;
    if (!CheckInputs(page, rect, r) || !ReadProfile(profile, r)) return;
    r.dpi = EffectiveDpi(options.dpi, page);
    r.dpiSource = EffectiveDpiSource(options.dpi, page);
    ProfileSettings settings = PrepareProfile(std::move(profile), noPreset);
    if (!BeginPage(r)) return;

    // Gray (for a colour page) and black and white in one go, as the engine makes
    // them from a host's page: straight from the caller's rows into its working
    // image, which is the result's cleaned page when the page is erased, so that
    // erasure has nothing to copy out.
    double t = Now();
    const std::vector<uint8_t*> rows = RowTable(page);
    const HostPage host{rows.data(), page.width, page.height, page.bitsPerPixel};
    if (options.erase) {
        if (!r.cleaned.Allocate(page.width, page.height, 1, page.dpi)) {
            Fail(r, Status::kOutOfMemory, "not enough memory for the cleaned page");
            return;
        }
        engine.UseCallerBuffer(r.cleaned.pixels.data(), r.cleaned.stride);
    }
    if (engine.LoadPage(host, page.bitsPerPixel == 24 ? options.grayType : 0) != ResultCode::kOk) {
        DropCleaned(r);
        Fail(r, Status::kOutOfMemory, "not enough memory for the black-and-white page");
        return;
    }
    AddSince(t, r.times.binarizeMs);

    // The resolution goes to the detector over every layer: nothing overrides it.
    t = Now();
    if (settings.estimateDpi != 0) EstimateResolution(page, r);
    settings.pageDpi = KeyValue(KeyOf(&ProfileSettings::pageDpi), std::to_string(r.dpi));
    engine.SetSettings(settings);
    r.detected = engine.DetectLoaded(rect.left, rect.top, rect.right, rect.bottom) == ResultCode::kOk;
    AddSince(t, r.times.detectMs);
    if (r.detected) {
        CopyLines(engine.Horizontal(), page.width, page.height, r.horizontal);
        CopyLines(engine.Vertical(), page.width, page.height, r.vertical);
    }
    r.skew = engine.Skew();
    if (options.keepBinarized && !CopyFromRaster(*engine.WorkingPage(), r.binarized, page.dpi)) {
        DropCleaned(r);
        Fail(r, Status::kOutOfMemory, "not enough memory for the black-and-white page");
        return;
    }
    if (!r.detected) {
        Fail(r, Status::kNothingFound, "no frame detected");
    } else if (r.horizontal.empty() && r.vertical.empty()) {
        Fail(r, Status::kNothingFound, "no lines found");
    }

    if (options.erase) Erase(page, r);
    if (!options.templatesPath.empty()) Match(r);
}

void PagePipeline::Impl::EstimateResolution(const PageImage& page, PageResult& r) const {
    if (r.dpiSource == DpiSource::kOption || IsPlausibleDpi(page.dpi, page.width, page.height)) return;
    const CImageData& bw = *engine.WorkingPage();
    const int32_t estimate = EstimateDpi(bw.rows, bw.width, bw.height);
    if (estimate > 0) {
        r.dpi = estimate;
        r.dpiSource = DpiSource::kEstimate;
    } else if (r.dpiSource == DpiSource::kFile) {
        // A page too large for its stated resolution that shows none: as one without.
        r.dpi = kAssumedDpi;
        r.dpiSource = DpiSource::kAssumed;
    }
}

void PagePipeline::Impl::Erase(const PageImage& page, PageResult& r) {
    const double t = Now();
    // The cleaned page keeps the input's resolution (300 when it has none), or
    // takes the one estimated for it, which replaced the input's.
    const int32_t own = page.dpi > 0 ? page.dpi : kAssumedDpi;
    const int32_t dpi = r.dpiSource == DpiSource::kEstimate ? r.dpi : own;
    const int32_t grayType = page.bitsPerPixel == 24 ? options.grayType : 0;
    const bool inPlace = engine.WorksInCallerBuffer();
    if (!r.detected) {
        // Nothing detected: the page goes out as binarized. Detection may have
        // bridged gaps in the working page, so it is binarized again, into the
        // cleaned page; this costs time only on a page without a frame.
        engine.ReleaseCallerBuffer();
        std::fill(r.cleaned.pixels.begin(), r.cleaned.pixels.end(), uint8_t{0});
        if (r.cleaned.Empty() || CLineEngine::WritePageRows(RowTable(page).data(), page.width, page.height,
                                                            page.bitsPerPixel, RowTable(r.cleaned).data(),
                                                            r.cleaned.stride, grayType, pool.get()) != ResultCode::kOk) {
            DropCleaned(r);
            Fail(r, Status::kOutOfMemory, "not enough memory for the cleaned page");
            return;
        }
        r.cleaned.dpi = dpi;
        AddSince(t, r.times.eraseMs);
        return;
    }
    double skew = 0.0;
    // In place the erased page is the cleaned page already: no row is copied.
    const std::vector<uint8_t*> rows = inPlace ? std::vector<uint8_t*>() : RowTable(r.cleaned);
    (void)engine.Erase(rows.data(), inPlace ? 0 : r.cleaned.height, &skew);
    engine.ReleaseCallerBuffer();
    r.cleaned.dpi = dpi;
    r.skew = skew;
    r.erased = engine.ErasedLines();
    if (options.deskew && skew != 0.0) {
        CRasterImage turned;
        if (!CopyToRaster(r.cleaned, turned, dpi) || !TurnPageStraight(turned, skew) ||
            !CopyFromRaster(turned, r.cleaned, dpi)) {
            Fail(r, Status::kOutOfMemory, "not enough memory to turn the cleaned page");
            return;
        }
    }
    AddSince(t, r.times.eraseMs);
}

void PagePipeline::Impl::DropCleaned(PageResult& r) {
    engine.ReleaseCallerBuffer();
    r.cleaned = PageImage();
}

double PagePipeline::Impl::ExpectedTemplateScale(const PageResult& r, int32_t templateId) const {
    // Only a resolution the page (or the caller) gave counts: an assumed one says nothing.
    if (r.dpi <= 0 || r.dpiSource == DpiSource::kAssumed) return 1.0;
    int32_t dpi = options.templateDpi;
    for (const TemplateDpi& t : options.templateDpis)
        if (t.id == templateId && t.dpi > 0) {
            dpi = t.dpi;
            break;
        }
    if (dpi <= 0) return 1.0;
    return static_cast<double>(dpi) / static_cast<double>(r.dpi);
}

void PagePipeline::Impl::Match(PageResult& r) {
    const double t = Now();
    std::vector<double> scores;
    std::vector<double> expectedScales;
    bool scaled = false;
    const CTemplateStore& store = engine.Templates();
    for (int32_t i = 0; i < store.Count(); ++i) {
        const double scale = ExpectedTemplateScale(r, store.Record(i).id);
        scaled |= scale != 1.0;
        expectedScales.push_back(scale);
    }
    if (engine.ScoreTemplates(scores, scaled ? &expectedScales : nullptr) != ResultCode::kOk) {
        Fail(r, Status::kOutOfMemory, "not enough memory to score the templates");
        return;
    }
    r.ranking.clear();
    for (size_t i = 0; i < scores.size(); ++i) {
        const int32_t index = static_cast<int32_t>(i);
        r.ranking.push_back(TemplateScore{store.Record(index).id, scores[i], index});
    }
    // Best first; equal scores keep file order, so the first is what LineMatch names.
    std::stable_sort(r.ranking.begin(), r.ranking.end(),
                     [](const TemplateScore& a, const TemplateScore& b) { return a.score > b.score; });
    Register(r);
    AddSince(t, r.times.matchMs);
    // A page of lines that no template fits is told apart from a match: never ok with an id.
    const double best = r.Best().score;
    if (r.status != Status::kOk) return;
    if (r.ranking.empty()) {
        Fail(r, Status::kNoMatch, "no template matches: the template file holds none");
    } else if (best <= 0.0) {
        Fail(r, Status::kNoMatch, "no template matches: every template scores 0.0");
    } else if (options.minScore > 0.0 && best < options.minScore) {
        char text[96];
        std::snprintf(text, sizeof text, "best template score %.4f is below the minimum %.4f", best,
                      options.minScore);
        Fail(r, Status::kNoMatch, text);
    }
    RejectDisagreeing(r);
}

void PagePipeline::Impl::RejectDisagreeing(PageResult& r) {
    // With MatchAgreement, the best template's lines must lie on the registered page's.
    const int32_t least = engine.Settings() ? engine.Settings()->matchAgreement : 0;
    if (r.status != Status::kOk || least <= 0) return;
    const double agreement = r.registration.found ? r.registration.agreement : 0.0;
    if (agreement * 1000.0 >= least) return;
    char text[128];
    std::snprintf(text, sizeof text, "the best template's lines agree %.3f with the registered page, below %.3f",
                  agreement, least / 1000.0);
    Fail(r, Status::kNoMatch, text);
}

void PagePipeline::Impl::Register(PageResult& r) {
    const TemplateScore best = r.Best();
    if (best.index < 0 || best.score <= 0.0) return;
    TemplateRegistration g;
    if (!engine.RegisterOn(best.index, ExpectedTemplateScale(r, best.id), g)) return;
    r.registration = Registration{g.found,    g.rotation,    g.scale,      g.shiftX,
                                  g.shiftY, g.residual, g.pairedLines, g.agreement.score};
}

PagePipeline::PagePipeline(PipelineOptions options) : impl(std::make_unique<Impl>()) {
    impl->options = std::move(options);
    if (impl->options.threads > 1) {
        impl->pool = std::make_unique<CTaskPool>(impl->options.threads);
        impl->engine.SetPool(impl->pool.get());
    }
}
PagePipeline::~PagePipeline() = default;
PagePipeline::PagePipeline(PagePipeline&&) noexcept = default;
PagePipeline& PagePipeline::operator=(PagePipeline&&) noexcept = default;

// A moved-from pipeline has no Impl, so neither this nor Run may be called on it until it is
// assigned again.
const PipelineOptions& PagePipeline::Options() const { return impl->options; }

void PagePipeline::ReloadTemplates() { impl->templatesLoaded = false; }

void PagePipeline::SetTemplateDpis(std::vector<TemplateDpi> dpis) { impl->options.templateDpis = std::move(dpis); }

PageResult PagePipeline::Run(const PageImage& page) {
    PageResult r;
    try {
        impl->Run(page, r);
    } catch (const std::bad_alloc&) {
        impl->engine.ReleaseCallerBuffer();
        r = PageResult();
        Fail(r, Status::kOutOfMemory, "not enough memory");
    }
    // The cleaned page leaves with the result: the engine keeps no view of it.
    impl->engine.ReleaseCallerBuffer();
    return r;
}

// Builds an engine for this one page; a caller with many pages can keep a PagePipeline instead.
PageResult ProcessPage(const PageImage& page, const PipelineOptions& options) {
    PagePipeline pipeline(options);
    return pipeline.Run(page);
}

}  // namespace quillet

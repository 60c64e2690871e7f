// Quillet's page pipeline for C++ hosts: one call takes a page and options and
// returns one record with the lines of both directions, the skew, the erased-line
// count, the cleaned 1-bit page, the template ranking and the time of each stage.
// It drives the same engine as the five C functions, in the same order, so its
// results equal theirs. A PagePipeline owns one engine: use one per thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillet {

// Pages above this many pixels are refused before decoding (and by Run).
inline constexpr int64_t kDefaultMaxPixels = 300000000;
// The preset the pipeline, the tool and the Python module use unless told otherwise.
inline constexpr const char* kDefaultPreset = "ocr";
// The preset name that sets no keys: the detector's own defaults, as the C functions give.
inline constexpr const char* kNoPreset = "none";
// Input files larger than this many bytes are refused from their size, before
// they are read (2 GiB, well above any scanned page).
inline constexpr int64_t kDefaultMaxFileSize = int64_t{2} << 30;
// The bytes a page may take to decode unless told otherwise: half the machine's
// physical memory (0, no limit, when the system does not say).
int64_t DefaultMaxMemory();

// A page in memory, first row first, each row `stride` bytes (a multiple of 4).
// 1 bit: bit 7 of a byte is the leftmost pixel, set = black. 8 bit: gray, 0 = black.
// 24 bit: bytes blue, green, red.
struct PageImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t stride = 0;
    int32_t dpi = 0;              // 0: unknown
    std::vector<uint8_t> pixels;  // height * stride bytes

    // Bytes per row for a width and depth (1, 8 or 24), padded to 4; 0 for others.
    static int32_t StrideFor(int32_t width, int32_t bitsPerPixel);
    // Sets the geometry and a white page of that size. Returns false, leaving the
    // page empty, for a size or depth that cannot be held or when memory runs out.
    [[nodiscard]] bool Allocate(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t dpi);
    uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride); }
    const uint8_t* Row(int32_t y) const {
        return pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(stride);
    }
    bool Empty() const { return pixels.empty(); }
};

// Inclusive rectangle in pixels.
struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// One found line: every field of the detector's line record. Coordinates are in
// pixels of the page, angle in radians, width in pixels, quality from 0 to 1.
struct Line {
    int32_t candidate = -1;
    int32_t kind = 0;
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
    double angle = 0.0;
    double width = 0.0;
    double quality = 0.0;
    int32_t offSkew = 0;
    int32_t reliable = 0;
};

// The score of one template record; `index` is its place in the template file.
struct TemplateScore {
    int32_t id = -1;
    double score = 0.0;
    int32_t index = -1;
};

// Where the page lies in the best template's frame: template = scale * R * page +
// shift, R turning by `rotation` radians with rows counted downwards
// (x' = scale (cos x - sin y) + shiftX, y' = scale (sin x + cos y) + shiftY).
struct Registration {
    bool found = false;     // the best template scored above 0 and its lines paired
    double rotation = 0.0;  // radians: the page skew, as matching turns the page straight
    double scale = 1.0;
    double shiftX = 0.0;    // pixels
    double shiftY = 0.0;
    double residual = 0.0;  // median distance of paired line ends across their line after the transform, pixels
    int32_t pairedLines = 0;
    // 0..1: how closely the page's lines, carried by the transform, lie on the
    // template's within a few pixels (the least of: template lines covered, long
    // page lines covered, line ends that meet)
    double agreement = 0.0;
};

enum class Status : int32_t {
    kOk = 0,              // lines were found (and erased and matched, as asked)
    kNothingFound = 1,    // the page was processed: no frame detected, or no lines in it
    kNoMatch = 2,         // templates were given and none matches: the best scores 0.0, or below
                          // PipelineOptions::minScore; the page was processed (and erased) all the same
    kRejected = kNoMatch, // the former name of kNoMatch
    kBadOptions = 3,      // unknown preset, gray type out of range, rectangle outside the page
    kFileError = 4,       // the profile or template file cannot be read, or a page file cannot be read or written
    kPageTooLarge = 5,    // more pixels than PipelineOptions::maxPixels
    kBadPage = 6,         // no pixels, an unsupported depth, or a stride or buffer that does not fit
    kOutOfMemory = 7,
};

// Short name of a status ("ok", "nothing found", ...), for messages and reports.
const char* StatusName(Status status);

// The resolution of the page a template record (by its identifier) was made from.
struct TemplateDpi {
    int32_t id = 0;
    int32_t dpi = 0;  // 0 or below: unknown
};

struct PipelineOptions {
    std::optional<Rect> rect;  // detection rectangle; none: the whole page
    std::string profilePath;   // profile file; empty: none (the pipeline never looks for ./form.ini)
    int32_t grayType = 0;      // colour to gray: 0 luminance (as the C functions), 1..12 other types
    std::string templatesPath; // template file; empty: no matching
    // Resolution the templates were made at; 0: unknown. With it and a known page
    // resolution (the file's or `dpi`), matching expects every template at
    // templateDpi / page dpi times the page's size (a page at 200 dpi against
    // templates from 300 dpi pages).
    int32_t templateDpi = 0;
    // Per template, the resolution of the page it was made from (a form
    // description's); for the records it names it wins over templateDpi, each
    // record expected at its own dpi / page dpi.
    std::vector<TemplateDpi> templateDpis;
    bool erase = true;         // false: detection only (no cleaned page, erased = 0)
    bool deskew = false;       // turn the cleaned page by the found skew, white brought in, same size
    bool keepBinarized = false;  // also hand back the black-and-white page as the detector saw it
    std::string preset = kDefaultPreset;  // named set of profile keys; "none" or empty: no keys
    // Keys of the profile's [Parameters] section, (name, value) as a profile file
    // writes them, e.g. {"MaxGap", "20"}; names from ProfileKeyNames(), any case.
    // They win over the profile file and over the preset's keys, and a later pair
    // over an earlier one. PageDpi is not among them: it comes from `dpi`.
    std::vector<std::pair<std::string, std::string>> profileKeys;
    int32_t dpi = 0;           // page resolution; 0: the page's own (unknown, or 72 on a large page, = 300;
                               // with the key EstimateDpi, unknown or implausible: estimated from the page)
    int64_t maxPixels = kDefaultMaxPixels;  // larger pages are refused; 0 or less: no limit
    // Reading files (the batch runner's readers): larger input files are refused
    // before they are read, and pages whose header asks for more memory than
    // maxMemory bytes to decode are refused before decoding (kPageTooLarge).
    // 0 or less: no limit.
    int64_t maxFileSize = kDefaultMaxFileSize;
    int64_t maxMemory = DefaultMaxMemory();
    double minScore = 0.0;     // with templates: a best score below it gives kNoMatch (as a best of 0.0 does)
    // Threads one page runs on: above 1 the binarization runs in row bands and the
    // two directions' extraction and the strips of each at once, on a pool the
    // pipeline starts once and keeps. The results are the same as on 1 thread.
    // 1 or less: the calling thread alone.
    int32_t threads = 1;
};

// Milliseconds per stage, without reading or writing files. A colour page is
// turned gray by the engine together with its binarization, row by row: that time
// is in binarizeMs, and grayMs is 0.
struct StageTimes {
    double grayMs = 0.0;
    double binarizeMs = 0.0;
    double detectMs = 0.0;  // with the resolution estimate (EstimateDpi), which sets detection's lengths
    double eraseMs = 0.0;
    double matchMs = 0.0;
    double TotalMs() const { return grayMs + binarizeMs + detectMs + eraseMs + matchMs; }
};

// Where the resolution a page was processed at came from.
enum class DpiSource : int32_t {
    kFile = 0,     // the page's own (its file's) resolution
    kOption = 1,   // PipelineOptions::dpi
    kAssumed = 2,  // the page gave none, or 72 dpi on a scan-sized page: 300 was taken
    kEstimate = 3, // the key EstimateDpi: the page gave none or an implausible one, its content told
};

// Short name of a source ("file", "option", "assumed", "estimate"), for messages and reports.
const char* DpiSourceName(DpiSource source);

struct PageResult {
    Status status = Status::kOk;
    std::string reason;      // why, when status is not kOk
    int32_t width = 0;       // the page's size
    int32_t height = 0;
    int32_t dpi = 0;         // the resolution used (see PipelineOptions::dpi)
    DpiSource dpiSource = DpiSource::kAssumed;  // where `dpi` came from
    std::string preset;      // the preset applied ("none" when no keys)
    std::string profilePath; // the profile file read, empty when none
    bool detected = false;   // the detection succeeded (it may have found no lines)
    std::vector<Line> horizontal;
    std::vector<Line> vertical;
    double skew = 0.0;       // radians, counter-clockwise; positive when lines rise to the right
    int32_t erased = 0;      // lines of both directions the erasure cleared
    PageImage cleaned;       // 1-bit page of the input's size; the black-and-white page when nothing was found
    PageImage binarized;     // with keepBinarized: the page as the detector saw it
    std::vector<TemplateScore> ranking;  // every template, best first; ties in file order
    Registration registration;           // on the best template
    StageTimes times;

    // The best template, or id -1 and score 0 without templates.
    TemplateScore Best() const { return ranking.empty() ? TemplateScore{} : ranking.front(); }
};

// True when `name` is a known preset ("none" and empty mean no keys, and are known).
bool IsKnownPreset(const std::string& name);
// The names of every preset, "none" first.
std::vector<std::string> PresetNames();

// The profile file named by the environment variable QUILLET_PROFILE, or empty
// when it is unset or empty. The tool and the Python module read a profile only
// when given one: by an option or by this variable.
std::string ProfileFromEnvironment();

// The names of the profile keys PipelineOptions::profileKeys may set: the default
// detection keys, then the keys of every preset.
std::vector<std::string> ProfileKeyNames();
// True when `name` is one of them (without regard to case, as in a profile file).
bool IsProfileKey(const std::string& name);

// One engine and its options; Run takes pages one after the other. Not for use
// from two threads at once: give every thread its own PagePipeline. With
// options.threads above 1 it owns a pool of that many threads for its pages.
class PagePipeline {
public:
    explicit PagePipeline(PipelineOptions options = {});
    ~PagePipeline();
    PagePipeline(PagePipeline&&) noexcept;
    PagePipeline& operator=(PagePipeline&&) noexcept;
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;

    const PipelineOptions& Options() const;

    // Processes one page. Never throws; failures come back as the status and reason.
    // The template file is read at the first page and kept for the following ones.
    PageResult Run(const PageImage& page);
    // Has the next Run read the template file again (after it was changed on disk).
    void ReloadTemplates();
    // Replaces PipelineOptions::templateDpis for the following pages.
    void SetTemplateDpis(std::vector<TemplateDpi> dpis);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// One page with a pipeline made for it.
PageResult ProcessPage(const PageImage& page, const PipelineOptions& options);

}  // namespace quillet

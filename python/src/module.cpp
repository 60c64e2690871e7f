// The quillet._quillet extension: argument checks, numpy <-> page copies and
// docstrings over the page pipeline. Every call that touches pixels runs without
// the GIL; a Pipeline object serialises its own calls, so sharing one between
// threads is safe (one Pipeline per thread runs them in parallel).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "image_ops.h"
#include "page_arrays.h"
#include "fields_py.h"
#include "page_files_py.h"
#include "py_errors.h"
#include "quillet/forms.hpp"
#include "quillet/pipeline.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace quillet_python {

namespace {

using RectTuple = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// Raises the Python exception that fits a failed page: ValueError for the
// caller's input or options, OSError for files, MemoryError.
void RaiseForStatus(const quillet::PageResult& r) {
    const std::string text = r.reason.empty() ? quillet::StatusName(r.status) : r.reason;
    switch (r.status) {
        case quillet::Status::kOk:
        case quillet::Status::kNothingFound:
        case quillet::Status::kNoMatch: return;
        case quillet::Status::kFileError: RaiseOSError(text);
        case quillet::Status::kOutOfMemory: RaiseMemoryError(text);
        default: RaiseValueError(text);
    }
}

// Copies the records byte for byte into a new array that owns its memory, so the result does not
// depend on the vector's lifetime. T has to be trivially copyable and its dtype registered in the
// module's init, with the same layout as the struct.
template <class T>
py::array_t<T> RecordArray(const std::vector<T>& records) {
    py::array_t<T> out(static_cast<py::ssize_t>(records.size()));
    // Skipped for no records, where data() may be null and memcpy must not be given a null
    // pointer; the array then has length 0.
    if (!records.empty()) std::memcpy(out.mutable_data(), records.data(), records.size() * sizeof(T));
    return out;
}

// The fields of quillet.Result (the package makes the record from them).
py::dict ToPython(quillet::PageResult&& r) {
    py::dict out;
    out["status"] = quillet::StatusName(r.status);
    out["reason"] = MessageText(r.reason);
    out["width"] = r.width;
    out["height"] = r.height;
    out["dpi"] = r.dpi;
    out["dpi_source"] = quillet::DpiSourceName(r.dpiSource);
    out["preset"] = r.preset;
    out["profile"] = r.profilePath.empty() ? py::object(py::none()) : py::object(PathText(r.profilePath));
    out["detected"] = r.detected;
    out["horizontal"] = RecordArray(r.horizontal);
    out["vertical"] = RecordArray(r.vertical);
    out["skew"] = r.skew;
    out["erased"] = r.erased;
    out["cleaned"] = PageToArray(r.cleaned);
    out["binarized"] = PageToArray(r.binarized);
    out["ranking"] = RecordArray(r.ranking);
    out["times"] = py::dict("gray"_a = r.times.grayMs, "binarize"_a = r.times.binarizeMs,
                            "detect"_a = r.times.detectMs, "erase"_a = r.times.eraseMs, "match"_a = r.times.matchMs,
                            "total"_a = r.times.TotalMs());
    return out;
}

std::string JoinedNames(const std::vector<std::string>& names) {
    std::string joined;
    // The separator goes in front of each name but the first, so "a" and "b" give "a, b" and an
    // empty list gives an empty text.
    for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
    return joined;
}

// The profile keys among the keyword arguments, each value as a profile file
// writes it: an int (or a numpy integer) in decimal, a bool as 1 or 0, a str as it is.
std::vector<std::pair<std::string, std::string>> ProfileKeysFrom(const py::kwargs& keys) {
    // Keeps the pairs in the order the keywords were given, name and value both as text.
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& [name, value] : keys) {
        const std::string key = py::str(name);
        // The constructor collects every keyword it does not name itself, so a misspelled option
        // such as gray_typ arrives here as a supposed profile key. This check is what turns it
        // into an error, and the message therefore speaks of both kinds of name.
        if (!quillet::IsProfileKey(key))
            throw py::value_error("unknown option or profile key '" + key +
                                  "' (profile keys: " + JoinedNames(quillet::ProfileKeyNames()) + ")");
        std::string text;
        // Has to be tested before the integers: a Python bool is an int as well and would be taken
        // by the next branch, where its text is not the 1 or 0 a profile file holds.
        if (py::isinstance<py::bool_>(value)) {
            text = value.cast<bool>() ? "1" : "0";
        } else if (PyIndex_Check(value.ptr()) != 0) {
            // The index check admits Python ints and numpy integers but not floats, which would
            // lose their fraction. Going through int first gives plain decimal text whatever the
            // integer's own type: 20 becomes "20".
            text = py::str(py::int_(py::reinterpret_borrow<py::object>(value)));
        } else if (py::isinstance<py::str>(value)) {
            text = value.cast<std::string>();
            // An empty text is refused instead of being passed on as a key without a value.
            if (text.empty()) throw py::value_error("profile key " + key + " needs a value, got ''");
        } else {
            // Floats, None and other objects end here, with the type's name in the message:
            // MaxGap=20.5 is reported as got float.
            throw py::value_error("profile key " + key + " takes an int or a str, got " +
                                  std::string(py::str(py::type::of(value).attr("__name__"))));
        }
        out.emplace_back(key, std::move(text));
    }
    return out;
}

// The most threads one page may ask for.
constexpr int64_t kMaxThreads = 256;

quillet::PipelineOptions MakeOptions(const std::optional<std::filesystem::path>& templates,
                                     const std::optional<std::filesystem::path>& profile,
                                     const std::optional<std::string>& preset, const std::optional<RectTuple>& rect,
                                     int32_t grayType, bool deskew, bool erase, bool keepBinarized, int64_t dpi,
                                     int64_t maxPixels, double minScore, int64_t threads, const py::kwargs& keys) {
    quillet::PipelineOptions o;
    o.profileKeys = ProfileKeysFrom(keys);
    if (templates) {
        o.templatesPath = templates->string();
        // Refused here, with the system's reason, rather than at the first page.
        std::FILE* f = std::fopen(o.templatesPath.c_str(), "rb");
        if (f == nullptr) RaiseOSErrorFromErrno(errno, o.templatesPath);
        std::fclose(f);
    }
    // A profile is read only when given: by profile= or by $QUILLET_PROFILE.
    o.profilePath = profile ? profile->string() : quillet::ProfileFromEnvironment();
    // preset=None gives the detector's own defaults, as the C functions do.
    o.preset = preset ? *preset : std::string(quillet::kNoPreset);
    if (!quillet::IsKnownPreset(o.preset))
        throw py::value_error("unknown preset '" + o.preset + "' (known: " + JoinedNames(quillet::PresetNames()) + ")");
    if (rect) {
        const auto [l, t, r, b] = *rect;
        if (l < 0 || t < 0 || r < l || b < t)
            throw py::value_error("rect must be (left, top, right, bottom) with 0 <= left <= right and "
                                  "0 <= top <= bottom, inclusive pixels");
        o.rect = quillet::Rect{l, t, r, b};
    }
    if (grayType < 0 || grayType > 12) throw py::value_error("gray_type must be 0..12, got " + std::to_string(grayType));
    CheckDpi(dpi);
    o.grayType = grayType;
    o.deskew = deskew;
    o.erase = erase;
    o.keepBinarized = keepBinarized;
    o.dpi = static_cast<int32_t>(dpi);
    o.maxPixels = maxPixels;
    o.minScore = minScore;
    if (threads < 1 || threads > kMaxThreads)
        throw py::value_error("threads must be 1.." + std::to_string(kMaxThreads) + ", got " + std::to_string(threads));
    o.threads = static_cast<int32_t>(threads);
    return o;
}

class Pipeline {
public:
    explicit Pipeline(quillet::PipelineOptions options) : pipeline(std::move(options)) {}

    py::dict Process(const py::array& image, int64_t dpi, bool bits) {
        CheckDpi(dpi);
        const ArrayView view = ViewOf(image, bits ? GrayOrBits::kBits : GrayOrBits::kGray);
        quillet::PageResult r;
        std::string refused;
        {
            py::gil_scoped_release nogil;
            quillet::PageImage page;
            refused = CopyToPage(view, static_cast<int32_t>(dpi), page);
            if (refused.empty()) {
                std::lock_guard<std::mutex> hold(busy);
                r = pipeline.Run(page);
            }
        }
        if (!refused.empty()) throw py::value_error(refused);
        RaiseForStatus(r);
        return ToPython(std::move(r));
    }

    // Every page of one file through the pipeline, the cleaned pages written to
    // `output` as the batch runner writes them; one report dict per page.
    py::list ProcessFile(const std::filesystem::path& input, const std::optional<std::filesystem::path>& output,
                         bool skipExisting) {
        // The overlay path stays empty, so no overlay is written. Without an output path the pages
        // are processed and reported only.
        quillet::BatchFile file;
        file.input = input.string();
        if (output) file.output = output->string();
        // The callback runs while the GIL is released and may not touch Python objects, so it
        // stores plain reports; the dicts are made from them after the block.
        std::vector<quillet::PageReport> reports;
        {
            py::gil_scoped_release nogil;
            // Declared after the GIL release and therefore destroyed before it: the mutex is free
            // again by the time this thread waits for the GIL. Unlike in Process it is held for
            // the whole file, reading and writing included, so other calls on this object wait for
            // every page.
            std::lock_guard<std::mutex> hold(busy);
            // The namespace is needed to reach the free function, as the plain name would find
            // this method. It calls back on the calling thread, so the vector needs no lock of its
            // own.
            quillet::ProcessFile(file, pipeline, skipExisting,
                                 [&reports](const quillet::PageReport& r) { reports.push_back(r); });
        }
        py::list out;
        // Failed pages become dicts like the others instead of going through RaiseForStatus, so
        // one bad page does not hide the reports of the rest.
        for (const quillet::PageReport& r : reports) out.append(ReportToDict(r));
        return out;
    }

    py::dict Extract(const py::array& image, const std::filesystem::path& forms, int64_t dpi, bool bits, bool ocr,
                     int32_t markShare) {
        return ExtractPage(pipeline, busy, image, forms.string(), dpi, bits, ocr, markShare);
    }

    const quillet::PipelineOptions& Options() const { return pipeline.Options(); }

private:
    quillet::PagePipeline pipeline;
    // Guards the calls that run the engine; it has to be held around each new call that does so.
    std::mutex busy;
};

// Makes the same array-to-page handover as Pipeline::Process, for the functions that need no
// engine and so no mutex. The returned page is a copy and can be used without the GIL.
quillet::PageImage PageOf(const py::array& image, bool bits, int32_t dpi) {
    const ArrayView view = ViewOf(image, bits ? GrayOrBits::kBits : GrayOrBits::kGray);
    quillet::PageImage page;
    std::string refused;
    {
        py::gil_scoped_release nogil;
        refused = CopyToPage(view, dpi, page);
    }
    if (!refused.empty()) throw py::value_error(refused);
    return page;
}

py::object ToGray(const py::array& image, int32_t type) {
    // Tested before the page is copied, so a wrong number costs no work on a large image.
    if (type < 0 || type > 12) throw py::value_error("type must be 0..12, got " + std::to_string(type));
    const quillet::PageImage colour = PageOf(image, false, 0);
    // The depth follows from the shape of the array and is known only after the copy. Gray and
    // black-and-white arrays are turned away here.
    if (colour.bitsPerPixel != 24) throw py::value_error("to_gray needs an H x W x 3 RGB array");
    quillet::PageImage gray;
    std::string failed;
    {
        py::gil_scoped_release nogil;
        // Only C++ pages are touched inside the block. The failure text is carried out and raised
        // when the GIL is held again.
        failed = ConvertToGray(colour, type, gray);
    }
    if (!failed.empty()) throw py::value_error(failed);
    return PageToArray(gray);
}

py::object Binarize(const py::array& image, int32_t method, int32_t grayType) {
    // The number 4 lies inside the range but is no method, hence the separate test.
    if (method < 0 || method > 7 || method == 4)
        throw py::value_error("method must be one of 0, 1, 2, 3, 5, 6, 7, got " + std::to_string(method));
    // Checked even for a gray image, where the value goes unused, so a wrong argument does not
    // pass or fail depending on the picture.
    if (grayType < 0 || grayType > 12) throw py::value_error("gray_type must be 0..12, got " + std::to_string(grayType));
    quillet::PageImage page = PageOf(image, false, 0);
    // A bool array arrives as a 1-bit page, which has no gray levels to choose a threshold from.
    if (page.bitsPerPixel == 1) throw py::value_error("the image is black and white already");
    quillet::PageImage bw;
    std::string failed;
    {
        py::gil_scoped_release nogil;
        // Colour pages take two steps and gray pages one. The gray page replaces the colour one,
        // so the step after this works on the same variable in both cases.
        if (page.bitsPerPixel == 24) {
            quillet::PageImage gray;
            failed = ConvertToGray(page, grayType, gray);
            page = std::move(gray);
        }
        // After a failed gray conversion the page is empty, so the method must not run; the first
        // failure text is the one reported.
        if (failed.empty()) failed = BinarizeGray(page, method, bw);
    }
    if (!failed.empty()) throw py::value_error(failed);
    return PageToArray(bw);
}

constexpr const char* kModuleDoc = R"doc(Native part of the quillet package: the page pipeline over numpy arrays.

Use the functions and classes of the `quillet` package; this module holds their
implementation.)doc";

// The signature and defaults in this text are written by hand and repeat those of the constructor
// binding, max_pixels=300000000 standing for kDefaultMaxPixels. A changed default has to be
// changed in both places.
constexpr const char* kPipelineDoc = R"doc(One engine with its options and template store, for page after page.

Pipeline(templates=None, *, profile=None, preset="ocr", rect=None, gray_type=0,
         deskew=False, erase=True, keep_binarized=False, dpi=0,
         max_pixels=300000000, min_score=0.0, threads=1, **keys)

templates      template file (records of lines of stored forms); None: no matching.
               A file that cannot be opened raises OSError here.
profile        profile file with the [Parameters] keys; None: $QUILLET_PROFILE
               when set, else none (./form.ini is never read by surprise). A
               malformed profile is an error naming its line.
preset         named set of profile keys (see preset_names()); "ocr" by default;
               None or "none": the detector's own defaults, as the C functions give.
rect           (left, top, right, bottom), inclusive pixels, where to detect;
               None: the whole page.
gray_type      colour to gray conversion, 0..12 (0: luminance).
deskew         turn the cleaned page by the found skew (same size, white brought in).
erase          False: detection only (no cleaned page).
keep_binarized also hand back the black-and-white page the detector saw.
dpi            resolution to assume, 1..100000; 0: the page's own.
max_pixels     larger pages raise ValueError; 0: no limit.
min_score      with templates: a best score below it gives status "no_match" (as a best of 0.0 does).
threads        threads each page runs on, 1..256: above 1 the binarization, both
               directions and their strips run at once on a pool the Pipeline
               keeps; the results are the same as with 1.
**keys         profile keys of section [Parameters] by name (see profile_keys()),
               e.g. MaxGap=20, ScaleWithDpi=True: an int, a bool (1/0) or a str,
               as a profile file would hold it. They win over the profile file
               and over the preset's keys; the resolution comes from dpi.

Bad options, unknown names and values other than int or str raise ValueError. One Pipeline runs one page at a time; use one
per thread to run pages in parallel (the work releases the GIL).)doc";

constexpr const char* kProcessDoc = R"doc(process(image, *, dpi=0, bw=False) -> dict of the Result's fields

The native step of quillet.Pipeline.process: gray conversion, binarization,
line detection, erasure and template ranking, as the options say.

image  uint8 H x W gray (0 = black), uint8 H x W x 3 RGB, or bool H x W black
       and white (True = white, as PIL's mode "1"). With bw=True a uint8 H x W
       array of 0 (black) and 1 (white) is taken as black and white. Arrays of
       any strides are read as they are.
dpi    the page's resolution, 1..100000; 0: unknown.

Raises ValueError for an array it cannot take (wrong dtype, 4 channels, empty,
too large, a rectangle outside the page), OSError for a profile or template
file it cannot read, MemoryError. A page without lines is no error: the
result's status is then "nothing found".)doc";

constexpr const char* kProcessFileDoc = R"doc(process_file(input, output=None, *, skip_existing=False) -> list of dict

Runs every page of the image file `input` and writes the cleaned pages to
`output` (None: nothing written) as the quillet tool's batches do: a .tif
output holds every page in order; other formats get one file per page,
"out-p2.png" for the second. Files are written beside their target and
renamed into place; a multi-page output with a failed page is not written.
skip_existing leaves pages whose output is there already. Paths may be str,
bytes or os.PathLike.

Never raises for a bad file: returns one report per page, dicts with the
names of the tool's JSON reports: file, page (0: the file could not be read),
page_count, output (None: not written), status ("ok", "nothing found",
"no_match", "skipped", or a failure such as "file error"), reason, width,
height, dpi, dpi_source ("file", "option", "assumed"), preset, profile (None:
none read), skew, horizontal and vertical (line counts), erased, id and score
(the best template; -1 and 0.0 without templates) and time_ms. Paths are str
in the file system's encoding (os.fsencode gives their bytes back).)doc";

}  // namespace

}  // namespace quillet_python

PYBIND11_MODULE(_quillet, m) {
    using namespace quillet_python;
    m.doc() = kModuleDoc;
    m.attr("__version__") = QUILLET_VERSION;
    // Python's names for the line fields: snake_case, as every other name of the package.
    PYBIND11_NUMPY_DTYPE_EX(quillet::Line, candidate, "candidate", kind, "kind", x1, "x1", y1, "y1", x2, "x2", y2,
                            "y2", angle, "angle", width, "width", quality, "quality", offSkew, "off_skew", reliable,
                            "reliable");
    PYBIND11_NUMPY_DTYPE(quillet::TemplateScore, id, score, index);

    py::class_<Pipeline>(m, "Pipeline", kPipelineDoc)
        .def(py::init([](std::optional<std::filesystem::path> templates, std::optional<std::filesystem::path> profile,
                         std::optional<std::string> preset, std::optional<RectTuple> rect, int32_t grayType,
                         bool deskew, bool erase, bool keepBinarized, int64_t dpi, int64_t maxPixels,
                         double minScore, int64_t threads, const py::kwargs& keys) {
                 return std::make_unique<Pipeline>(MakeOptions(templates, profile, preset, rect, grayType, deskew,
                                                               erase, keepBinarized, dpi, maxPixels, minScore,
                                                               threads, keys));
             }),
             "templates"_a = py::none(), py::kw_only(), "profile"_a = py::none(), "preset"_a = quillet::kDefaultPreset,
             "rect"_a = py::none(), "gray_type"_a = 0, "deskew"_a = false, "erase"_a = true,
             "keep_binarized"_a = false, "dpi"_a = 0, "max_pixels"_a = quillet::kDefaultMaxPixels,
             "min_score"_a = 0.0, "threads"_a = 1)
        .def("process", &Pipeline::Process, kProcessDoc, "image"_a, py::kw_only(), "dpi"_a = 0, "bw"_a = false)
        .def("_extract", &Pipeline::Extract, "image"_a, "forms"_a, py::kw_only(), "dpi"_a = 0, "bw"_a = false,
             "ocr"_a = false, "mark_share"_a = quillet::kDefaultMarkSharePerMille)
        .def("process_file", &Pipeline::ProcessFile, kProcessFileDoc, "input"_a, "output"_a = py::none(),
             py::kw_only(), "skip_existing"_a = false)
        .def_property_readonly(
            "options",
            [](const Pipeline& p) {
                const quillet::PipelineOptions& o = p.Options();
                py::object rect = py::none();
                if (o.rect) rect = py::make_tuple(o.rect->left, o.rect->top, o.rect->right, o.rect->bottom);
                auto orNone = [](const std::string& s) { return s.empty() ? py::object(py::none()) : PathText(s); };
                py::dict options("templates"_a = orNone(o.templatesPath), "profile"_a = orNone(o.profilePath),
                                 "preset"_a = o.preset.empty() ? py::object(py::none()) : py::str(o.preset), "rect"_a = rect, "gray_type"_a = o.grayType,
                                 "deskew"_a = o.deskew, "erase"_a = o.erase, "keep_binarized"_a = o.keepBinarized,
                                 "dpi"_a = o.dpi, "max_pixels"_a = o.maxPixels, "min_score"_a = o.minScore,
                                 "threads"_a = o.threads);
                for (const auto& [key, value] : o.profileKeys) options[py::str(key)] = value;
                return options;
            },
            "the options as keyword arguments for a new Pipeline (profile keys with str values)");

    m.def("to_gray", &ToGray, R"doc(to_gray(image, type=0) -> uint8 H x W array

Converts an H x W x 3 RGB array to gray by conversion `type` (0..12): 0
luminance, 1 red, 2 green, 3 blue, 4-9 colour dropping (ink of a dominant
colour turns white), 10 luminance with white at 245, 11 darkest channel,
12 red-weighted. Raises ValueError for other arrays or types.)doc",
          "image"_a, "type"_a = 0);
    m.def("binarize", &Binarize, R"doc(binarize(image, method=6, gray_type=0) -> bool H x W array (True = white)

Turns a gray page (uint8 H x W) black and white by binarization `method`: 0
mode, 1 edge valley, 2 local mean logic, 3 local deviation, 5 two-level Otsu,
6 frame binarizer (what detection uses), 7 flattened Otsu. An RGB page is made
gray first by `gray_type`. Raises ValueError for other arrays or methods.)doc",
          "image"_a, "method"_a = 6, "gray_type"_a = 0);
    // Bound without a wrapper: the pybind11 stl header turns the vector of strings into a new
    // Python list on each call, so changing that list affects nothing else.
    m.def("preset_names", &quillet::PresetNames, "preset_names() -> list of the preset names");
    m.def("profile_keys", &quillet::ProfileKeyNames, R"doc(profile_keys() -> list of str

The profile keys of section [Parameters] that Pipeline and the page functions
take as keyword arguments (e.g. MaxGap=20): the default detection keys, then
the keys the presets set. Names compare without regard to case.)doc");
    AddPageFileFunctions(m);
}

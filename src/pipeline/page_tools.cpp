// The single-step functions of the front ends (quillet/page_tools.hpp): thin
// wrappers that carry public pages and results to the image codec, the
// converters, the template writer and the platform's file layer.
#include "quillet/page_tools.hpp"

#include <sys/stat.h>

#include <memory>
#include <string_view>
#include <vector>

#include "dirline/frame_line.h"
#include "image/binarizer.h"
#include "image/gray_converter.h"
#include "image/image_codec.h"
#include "image/image_data.h"
#include "match/line_template.h"
#include "match/template_builder.h"
#include "pipeline/page_convert.h"
#include "platform/atomic_file.h"
#include "platform/profile_check.h"

namespace quillet {

namespace {

// CCITT group 4, for 1-bit pages written as TIFF.
constexpr int32_t kGroup4Option = 3;
constexpr const char* kNoMemory = "not enough memory";
// The resolution the converters see; they do not depend on it.
constexpr int32_t kFilterResolution = 300;

// Copies `from` into a raster, runs a Filter on it (with its number set by
// `setUp`), and copies the filter's new image into `to`, at the page's dpi.
template <class Filter, class SetUp>
Status RunFilter(const PageImage& from, SetUp setUp, const std::string& failure, PageImage& to,
                 std::string& reason) {
    to = PageImage{};
    CRasterImage source;
    CRasterImage result;
    if (!CopyToRaster(from, source, kFilterResolution)) {
        reason = kNoMemory;
        return Status::kOutOfMemory;
    }
    Filter filter(&source);
    setUp(filter);
    if (filter.Apply(result) == 0) {
        reason = result.HasPixels() ? failure : kNoMemory;
        return result.HasPixels() ? Status::kBadPage : Status::kOutOfMemory;
    }
    if (!CopyFromRaster(result, to, from.dpi)) {
        reason = kNoMemory;
        return Status::kOutOfMemory;
    }
    return Status::kOk;
}

std::vector<FrameLine> ToFrameLines(const std::vector<Line>& lines) {
    std::vector<FrameLine> out;
    out.reserve(lines.size());
    for (const Line& l : lines)
        out.push_back(FrameLine{l.candidate, l.kind, l.x1, l.y1, l.x2, l.y2, l.angle, l.width, l.quality, l.offSkew,
                                l.reliable});
    return out;
}

}  // namespace

Status LoadImageFile(const std::string& path, PageImage& page, std::string& reason) {
    page = PageImage{};
    CRasterImage raster;
    CImageCodec codec;
    if (codec.LoadFile(raster, path, reason) == 0) return Status::kFileError;
    if (!CopyFromRaster(raster, page, raster.resolutionKnown != 0 ? raster.xResolution : 0)) {
        reason = kNoMemory;
        return Status::kOutOfMemory;
    }
    return Status::kOk;
}

bool CanSaveImageFile(const std::string& path, std::string& reason) {
    if (!CImageCodec::IsKnownExtension(path)) {
        reason = "unknown image file extension (use .tif, .tiff, .png, .bmp, .jpg, .jpeg, .pbm, .pgm, .ppm or .pnm)";
        return false;
    }
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        struct stat st {};
        if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            reason = "no such directory";
            return false;
        }
    }
    return true;
}

Status SaveImageFile(const std::string& path, const PageImage& page, std::string& reason) {
    if (!CanSaveImageFile(path, reason)) return Status::kFileError;
    CRasterImage raster;
    if (!CopyToRaster(page, raster, page.dpi)) {
        reason = kNoMemory;
        return Status::kOutOfMemory;
    }
    raster.resolutionKnown = page.dpi > 0 ? 1 : 0;
    CImageCodec codec;
    const int32_t option = page.bitsPerPixel == 1 && CImageCodec::IsTiffPath(path) ? kGroup4Option : 0;
    return codec.SaveFile(raster, path, option, reason) != 0 ? Status::kOk : Status::kFileError;
}

Status ConvertToGray(const PageImage& colour, int32_t type, PageImage& gray, std::string& reason) {
    return RunFilter<CGrayConverter>(colour, [type](CGrayConverter& c) { c.type = type; },
                                     "the gray conversion failed", gray, reason);
}

Status Binarize(const PageImage& grayPage, int32_t method, PageImage& bw, std::string& reason) {
    return RunFilter<CBinarizer>(grayPage, [method](CBinarizer& b) { b.method = method; },
                                 "binarization method " + std::to_string(method) + " failed on this page", bw,
                                 reason);
}

Status WriteTemplate(const std::string& path, int32_t id, const PageResult& result, bool append,
                     TemplateWritten& written, std::string& reason) {
    written = TemplateWritten{};
    const std::vector<FrameLine> h = ToFrameLines(result.horizontal), v = ToFrameLines(result.vertical);
    // The record lives on the heap: it is 5616 bytes.
    auto record = std::make_unique<LineTemplate>();
    if (BuildTemplateRecord(id, h.data(), static_cast<int32_t>(h.size()), v.data(), static_cast<int32_t>(v.size()),
                            result.width, result.height, result.skew, *record, &written.droppedHorizontal,
                            &written.droppedVertical) != kBuildDone) {
        reason = "cannot build the template record: out of memory";
        return Status::kOutOfMemory;
    }
    if (WriteTemplateRecord(path, *record, append, reason) != kTemplateWriteDone) return Status::kFileError;
    written.horizontal = record->horizontalCount;
    written.vertical = record->verticalCount;
    return Status::kOk;
}

bool CheckProfile(const std::string& path, std::string& reason, int32_t& line) {
    ProfileProblem problem;
    const auto isKey = [](std::string_view key) { return IsProfileKey(std::string(key)); };
    if (CheckProfileFile(path, "Parameters", isKey, problem)) return true;
    line = problem.line;
    reason = problem.line == 0 ? "cannot read the profile file" : problem.what;
    return false;
}

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& reason) {
    return ::WriteFileAtomically(path, data, size, reason);
}

std::string ErrnoReason(int err) { return ::ErrnoReason(err); }

}  // namespace quillet

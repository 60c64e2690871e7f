// Single steps on pages and files for the front ends, beside the page pipeline:
// reading and writing one image file by the image codec, colour to gray and gray
// to black-and-white, a template record from a page's result, the strict check of
// a profile file, and files written whole or not at all. Each gives a reason when
// it fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "quillet/pipeline.hpp"

namespace quillet {

// Loads the first page of an image file (BMP, TIFF, PNG, JPEG, PNM; not PDF) with
// its resolution (dpi 0: the file says none). Returns kOk, or kFileError with a
// reason ("no such file", "not an image file", ...), leaving `page` empty.
Status LoadImageFile(const std::string& path, PageImage& page, std::string& reason);

// True when `path` names a format SaveImageFile writes and a folder that exists;
// otherwise false with a reason. Lets a command refuse before doing its work.
bool CanSaveImageFile(const std::string& path, std::string& reason);

// Saves the page in the format of the path's extension (any case); 1-bit pages go
// to TIFF with CCITT group 4. Returns kOk, or kFileError with a reason when nothing
// was written.
Status SaveImageFile(const std::string& path, const PageImage& page, std::string& reason);

// A 24-bit page to 8-bit gray by conversion `type` (0..12; numbers outside 1..12
// mean 0), the conversion the pipeline runs. Returns kOk, or a failure with a
// reason (then `gray` is empty): kBadPage when the conversion failed, kOutOfMemory.
Status ConvertToGray(const PageImage& colour, int32_t type, PageImage& gray, std::string& reason);

// An 8-bit page to 1 bit by binarization `method` (0, 1, 2, 3, 5, 6, 7). Returns
// kOk, or a failure with a reason (then `bw` is empty): kBadPage when the method
// failed on this page, kOutOfMemory.
Status Binarize(const PageImage& gray, int32_t method, PageImage& bw, std::string& reason);

// What WriteTemplate put into the record.
struct TemplateWritten {
    int32_t horizontal = 0;         // lines kept per direction (at most 50)
    int32_t vertical = 0;
    int32_t droppedHorizontal = 0;  // the shortest lines beyond 50
    int32_t droppedVertical = 0;
};

// Makes the template record `id` of a page from its result (lines, size, skew),
// turned as matching turns detected lines, and writes it to the template file at
// `path`: replacing the file, or with `append` adding it at the end (a missing
// file is created; a file that is not whole records is refused). The file is
// replaced in one step, so a failed write leaves the old one whole. Returns kOk
// with `written` set, or kFileError (kOutOfMemory) with a reason.
Status WriteTemplate(const std::string& path, int32_t id, const PageResult& result, bool append,
                     TemplateWritten& written, std::string& reason);

// Checks a profile file strictly: every line blank, a ';' comment, a "[section]"
// or "key=value" inside a section, and every key of [Parameters] a known profile
// key. Returns true, or false with the reason and the first bad line (1 = first;
// 0 when the file cannot be read).
bool CheckProfile(const std::string& path, std::string& reason, int32_t& line);

// Writes `size` bytes to `path` whole or not at all (a temporary file beside it,
// synced and renamed into place). Returns false with a reason, leaving the old
// file (or none) in place.
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, std::string& reason);

// A short reason for an errno value ("no such file", "permission denied", ...).
std::string ErrnoReason(int err);

}  // namespace quillet

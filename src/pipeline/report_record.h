// One page of a batch as the record the HTML report's script reads: a JSON
// object with short keys, its strings escaped so that any file name (quotes,
// control bytes, bytes that are not UTF-8) gives valid JSON.
#pragma once

#include <cstdint>
#include <string>

#include "quillet/batch.hpp"

namespace quillet {

// Where a page's pictures are and how large they are; a width of 0: none.
struct RecordPictures {
    int32_t beforeWidth = 0;
    int32_t beforeHeight = 0;
    int32_t afterWidth = 0;
    int32_t afterHeight = 0;
    std::string outputLink;   // the cleaned output, relative to the report, URL-encoded
    std::string overlayLink;  // the full-size overlay, likewise
};

// The group a page's status falls in: "ok", "nothing" (nothing found or below
// the minimum score), "failed" or "skipped".
const char* StatusGroup(const PageReport& rep);

// The JSON record of page `number` (1 = first in the report).
std::string PageRecord(int64_t number, const PageReport& rep, const RecordPictures& pictures);

// `text` as a JSON string with its quotes; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

// `target` relative to the directory `from` (both as given, made absolute),
// percent-encoded for an href; empty for an empty target.
std::string RelativeLink(const std::string& from, const std::string& target);

}  // namespace quillet

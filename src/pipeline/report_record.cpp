// Numbers are printed with snprintf in the C locale, with fixed precision, so
// that a record's size stays small and its text does not depend on the machine.
#include "pipeline/report_record.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillet {
namespace {

// The length of the UTF-8 sequence starting at `i`, or 0 when it is not one.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    const uint8_t c = byte(i);
    size_t n = 0;
    uint32_t min = 0;
    if (c < 0x80) return 1;
    if (c >= 0xc2 && c <= 0xdf) n = 2, min = 0x80;
    else if (c >= 0xe0 && c <= 0xef) n = 3, min = 0x800;
    else if (c >= 0xf0 && c <= 0xf4) n = 4, min = 0x10000;
    else return 0;
    if (i + n > s.size()) return 0;
    uint32_t code = c & (0x7f >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80) return 0;
        code = code << 6 | (byte(i + k) & 0x3f);
    }
    if (code < min || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return 0;
    return n;
}

class Record {
public:
    void Text(const char* key, const std::string& value) { Key(key) += JsonString(value); }
    void Int(const char* key, int64_t value) { Key(key) += std::to_string(value); }
    void Number(const char* key, double value, const char* format) {
        char buf[64];
        if (std::isfinite(value)) std::snprintf(buf, sizeof buf, format, value);
        else std::snprintf(buf, sizeof buf, "null");
        Key(key) += buf;
    }
    void Size(const char* key, int32_t width, int32_t height) {
        Key(key) += "[" + std::to_string(width) + "," + std::to_string(height) + "]";
    }
    std::string Done() { return text + "}"; }

private:
    std::string& Key(const char* key) {
        text += text.size() > 1 ? ",\"" : "\"";
        text += key;
        text += "\":";
        return text;
    }
    std::string text = "{";
};

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

std::string PercentEncoded(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (Unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

const char* StatusGroup(const PageReport& rep) {
    if (rep.skipped) return "skipped";
    if (rep.withheld) return "failed";  // processed, but its file came out whole or not at all
    switch (rep.result.status) {
        case Status::kOk: return "ok";
        case Status::kNothingFound:
        case Status::kNoMatch: return "nothing";
        default: return "failed";
    }
}

std::string JsonString(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out.append(text, i, n);
        }
        i += n;
    }
    return out + "\"";
}

std::string RelativeLink(const std::string& from, const std::string& target) {
    namespace fs = std::filesystem;
    if (target.empty()) return std::string();
    std::error_code ec;
    const fs::path base = fs::absolute(fs::path(from), ec).lexically_normal();
    const fs::path to = fs::absolute(fs::path(target), ec).lexically_normal();
    fs::path rel = to.lexically_relative(base);
    if (rel.empty()) rel = to;
    return PercentEncoded(rel.generic_string());
}

std::string PageRecord(int64_t number, const PageReport& rep, const RecordPictures& pictures) {
    const PageResult& r = rep.result;
    Record j;
    j.Int("n", number);
    j.Text("f", rep.file);
    j.Int("p", rep.page);
    j.Int("pc", rep.pageCount);
    j.Text("g", StatusGroup(rep));
    j.Text("s", rep.skipped ? "skipped" : rep.withheld ? "not written" : StatusName(r.status));
    if (!r.reason.empty()) j.Text("r", r.reason);
    if (!rep.output.empty()) {
        j.Text("op", rep.output);
        j.Text("o", pictures.outputLink);
    }
    if (!rep.overlay.empty()) j.Text("ov", pictures.overlayLink);
    if (pictures.beforeWidth > 0) j.Size("tb", pictures.beforeWidth, pictures.beforeHeight);
    if (pictures.afterWidth > 0) j.Size("ta", pictures.afterWidth, pictures.afterHeight);
    // A page not processed has no figures.
    if (r.width <= 0 || r.height <= 0) return j.Done();
    j.Int("h", static_cast<int64_t>(r.horizontal.size()));
    j.Int("v", static_cast<int64_t>(r.vertical.size()));
    j.Number("sk", r.skew, "%.6f");
    j.Int("e", r.erased);
    j.Int("w", r.width);
    j.Int("ht", r.height);
    j.Int("dpi", r.dpi);
    j.Number("ms", r.times.TotalMs(), "%.1f");
    if (!r.ranking.empty()) {
        j.Int("id", r.Best().id);
        j.Number("sc", r.Best().score, "%.4f");
    }
    return j.Done();
}

}  // namespace quillet

// The form description file: JSON text read with nlohmann-json (its exceptions
// caught here and turned into reasons), checked field by field, and written back
// one field per line so that users can edit it by hand.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/atomic_file.h"
#include "quillet/forms.hpp"

namespace quillet {
namespace {

using nlohmann::json;

// Line and column (from 1) of byte `offset` in `text`.
std::string Where(const std::string& text, size_t offset) {
    size_t line = 1, column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

bool ReadInt(const json& object, const char* key, bool required, int64_t low, int64_t high, int32_t& out,
             const std::string& what, std::string& reason) {
    const auto it = object.find(key);
    if (it == object.end()) {
        if (!required) return true;
        reason = what + ": \"" + key + "\" is missing";
        return false;
    }
    if (!it->is_number_integer()) {
        reason = what + ": \"" + key + "\" must be a whole number";
        return false;
    }
    const int64_t v = it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(high)
                          ? high + 1
                          : it->get<int64_t>();
    if (v < low || v > high) {
        reason = what + ": \"" + key + "\" is " + it->dump() + ", outside " + std::to_string(low) + ".." +
                 std::to_string(high);
        return false;
    }
    out = static_cast<int32_t>(v);
    return true;
}

bool OnlyKeys(const json& object, std::initializer_list<const char*> keys, const std::string& what,
              std::string& reason) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (std::none_of(keys.begin(), keys.end(), [&it](const char* k) { return it.key() == k; })) {
            reason = what + ": unknown key \"" + it.key() + "\"";
            return false;
        }
    }
    return true;
}

bool ReadBox(const json& field, const FormEntry& entry, Rect& box, const std::string& what, std::string& reason) {
    const auto it = field.find("box");
    if (it == field.end()) {
        reason = what + ": \"box\" is missing";
        return false;
    }
    if (!it->is_array() || it->size() != 4 ||
        !std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number_integer(); })) {
        reason = what + ": \"box\" must be [left, top, right, bottom] in whole pixels";
        return false;
    }
    int64_t v[4];
    for (size_t i = 0; i < 4; ++i) {
        const json& e = (*it)[i];
        v[i] = e.is_number_unsigned() && e.get<uint64_t>() > uint64_t{1} << 40 ? int64_t{1} << 40 : e.get<int64_t>();
    }
    if (v[0] > v[2] || v[1] > v[3]) {
        reason = what + ": \"box\" " + it->dump() + " has left > right or top > bottom";
        return false;
    }
    const int64_t w = entry.width > 0 ? entry.width : int64_t{std::numeric_limits<int32_t>::max()};
    const int64_t h = entry.height > 0 ? entry.height : int64_t{std::numeric_limits<int32_t>::max()};
    if (v[0] < 0 || v[1] < 0 || v[2] >= w || v[3] >= h) {
        reason = what + ": \"box\" " + it->dump() + " lies outside the " + std::to_string(entry.width) + " x " +
                 std::to_string(entry.height) + " page";
        return false;
    }
    box = Rect{static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2]),
               static_cast<int32_t>(v[3])};
    return true;
}

bool ReadField(const json& f, size_t index, FormEntry& entry, std::set<std::string>& names,
               const std::string& formWhat, std::string& reason) {
    std::string what = formWhat + ", field " + std::to_string(index + 1);
    if (!f.is_object()) {
        reason = what + ": must be an object";
        return false;
    }
    FormField field;
    const auto name = f.find("name");
    if (name == f.end() || !name->is_string() || name->get<std::string>().empty()) {
        reason = what + ": \"name\" must be a non-empty string";
        return false;
    }
    field.name = name->get<std::string>();
    what += " '" + field.name + "'";
    if (!names.insert(field.name).second) {
        reason = what + ": the name is used twice";
        return false;
    }
    if (!OnlyKeys(f, {"name", "kind", "box", "boxes"}, what, reason)) return false;
    const auto kind = f.find("kind");
    if (kind == f.end() || !kind->is_string() || !ParseFieldKind(kind->get<std::string>(), field.kind)) {
        reason = what + ": \"kind\" must be \"text\", \"digits\", \"checkbox\" or \"comb\"";
        return false;
    }
    if (!ReadBox(f, entry, field.box, what, reason)) return false;
    if (field.kind == FieldKind::kComb) {
        if (!ReadInt(f, "boxes", true, 1, 1000, field.combBoxes, what, reason)) return false;
    } else if (f.contains("boxes")) {
        reason = what + ": \"boxes\" belongs to comb fields only";
        return false;
    }
    entry.fields.push_back(std::move(field));
    return true;
}

bool ReadEntry(const json& e, size_t index, FormEntry& entry, std::string& reason) {
    std::string what = "form " + std::to_string(index + 1);
    if (!e.is_object()) {
        reason = what + ": must be an object";
        return false;
    }
    if (!ReadInt(e, "id", true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), entry.id,
                 what, reason))
        return false;
    what += " (id " + std::to_string(entry.id) + ")";
    if (!OnlyKeys(e, {"id", "name", "dpi", "width", "height", "fields"}, what, reason)) return false;
    if (const auto name = e.find("name"); name != e.end()) {
        if (!name->is_string()) {
            reason = what + ": \"name\" must be a string";
            return false;
        }
        entry.name = name->get<std::string>();
    }
    if (!ReadInt(e, "dpi", false, 0, 100000, entry.dpi, what, reason) ||
        !ReadInt(e, "width", false, 0, std::numeric_limits<int32_t>::max(), entry.width, what, reason) ||
        !ReadInt(e, "height", false, 0, std::numeric_limits<int32_t>::max(), entry.height, what, reason))
        return false;
    const auto fields = e.find("fields");
    if (fields == e.end()) return true;
    if (!fields->is_array()) {
        reason = what + ": \"fields\" must be an array";
        return false;
    }
    std::set<std::string> names;
    for (size_t i = 0; i < fields->size(); ++i)
        if (!ReadField((*fields)[i], i, entry, names, what, reason)) return false;
    return true;
}

std::string Quoted(const std::string& s) { return json(s).dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::kText: return "text";
        case FieldKind::kDigits: return "digits";
        case FieldKind::kCheckbox: return "checkbox";
        case FieldKind::kComb: return "comb";
    }
    return "text";
}

bool ParseFieldKind(const std::string& name, FieldKind& kind) {
    for (FieldKind k : {FieldKind::kText, FieldKind::kDigits, FieldKind::kCheckbox, FieldKind::kComb}) {
        if (name == FieldKindName(k)) {
            kind = k;
            return true;
        }
    }
    return false;
}

const FormEntry* FormDescription::Find(int32_t id) const {
    for (const FormEntry& e : forms)
        if (e.id == id) return &e;
    return nullptr;
}

std::vector<TemplateDpi> FormDescription::TemplateDpis() const {
    std::vector<TemplateDpi> out;
    for (const FormEntry& e : forms)
        if (e.dpi > 0) out.push_back(TemplateDpi{e.id, e.dpi});
    return out;
}

int32_t FormDescription::CommonDpi() const {
    if (forms.empty()) return 0;
    for (const FormEntry& e : forms)
        if (e.dpi <= 0 || e.dpi != forms.front().dpi) return 0;
    return forms.front().dpi;
}

void FormDescription::Put(FormEntry entry) {
    for (FormEntry& e : forms) {
        if (e.id == entry.id) {
            e = std::move(entry);
            return;
        }
    }
    forms.push_back(std::move(entry));
}

bool ParseFormDescription(const std::string& text, FormDescription& out, std::string& reason) {
    out = FormDescription{};
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string what = e.what();
        // nlohmann's message: "[json.exception.parse_error.101] parse error at line L, column C: ..."
        const size_t colon = what.find(": ", what.find("parse error"));
        reason = Where(text, e.byte > 0 ? e.byte - 1 : 0) + ": " +
                 (colon == std::string::npos ? what : what.substr(colon + 2));
        return false;
    } catch (const std::exception& e) {
        reason = e.what();
        return false;
    }
    if (!doc.is_object() || !doc.contains("forms") || !doc["forms"].is_array()) {
        reason = "the description must be an object with an array \"forms\"";
        return false;
    }
    FormDescription d;
    std::set<int32_t> ids;
    const json& forms = doc["forms"];
    for (size_t i = 0; i < forms.size(); ++i) {
        FormEntry entry;
        if (!ReadEntry(forms[i], i, entry, reason)) return false;
        if (!ids.insert(entry.id).second) {
            reason = "form " + std::to_string(i + 1) + ": template id " + std::to_string(entry.id) +
                     " is described twice";
            return false;
        }
        d.forms.push_back(std::move(entry));
    }
    out = std::move(d);
    return true;
}

Status ReadFormDescription(const std::string& path, FormDescription& out, std::string& reason) {
    out = FormDescription{};
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        reason = "cannot read '" + path + "': no such file or not readable";
        return Status::kFileError;
    }
    std::string text;
    char buf[65536];
    size_t n;
    constexpr size_t kMaxBytes = size_t{64} << 20;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (text.size() + n > kMaxBytes) {
            std::fclose(f);
            reason = "'" + path + "': larger than 64 MiB, not a form description";
            return Status::kBadOptions;
        }
        text.append(buf, n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        reason = "cannot read '" + path + "': read error";
        return Status::kFileError;
    }
    std::string why;
    if (!ParseFormDescription(text, out, why)) {
        reason = "'" + path + "': " + why;
        return Status::kBadOptions;
    }
    return Status::kOk;
}

std::string FormDescriptionJson(const FormDescription& description) {
    std::string s = "{\n  \"forms\": [";
    for (size_t i = 0; i < description.forms.size(); ++i) {
        const FormEntry& e = description.forms[i];
        s += i == 0 ? "\n" : ",\n";
        s += "    {\"id\": " + std::to_string(e.id) + ", \"name\": " + Quoted(e.name) +
             ", \"dpi\": " + std::to_string(e.dpi) + ", \"width\": " + std::to_string(e.width) +
             ", \"height\": " + std::to_string(e.height) + ",\n     \"fields\": [";
        for (size_t j = 0; j < e.fields.size(); ++j) {
            const FormField& f = e.fields[j];
            s += j == 0 ? "\n" : ",\n";
            s += "       {\"name\": " + Quoted(f.name) + ", \"kind\": \"" + FieldKindName(f.kind) + "\", \"box\": [" +
                 std::to_string(f.box.left) + ", " + std::to_string(f.box.top) + ", " + std::to_string(f.box.right) +
                 ", " + std::to_string(f.box.bottom) + "]";
            if (f.kind == FieldKind::kComb) s += ", \"boxes\": " + std::to_string(f.combBoxes);
            s += "}";
        }
        s += e.fields.empty() ? "]}" : "\n     ]}";
    }
    s += description.forms.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

Status WriteFormDescription(const std::string& path, const FormDescription& description, std::string& reason) {
    return WriteTextFile(path, FormDescriptionJson(description), reason);
}

Status WriteTextFile(const std::string& path, const std::string& text, std::string& reason) {
    std::string why;
    if (!WriteFileAtomically(path, text.data(), text.size(), why)) {
        reason = "cannot write '" + path + "': " + why;
        return Status::kFileError;
    }
    return Status::kOk;
}

}  // namespace quillet

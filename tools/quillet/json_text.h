// One-line JSON text for the tool's output and report, safe for file names
// that are bytes rather than UTF-8.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// The JSON text of `value` on one line, as nlohmann::json writes it, except that
// strings need not be UTF-8: a byte that is no part of a valid UTF-8 sequence is
// written as the escape of the lone surrogate U+DC00 + byte ("\udce9" for 0xE9),
// as Python's os.fsdecode reads file names. Never throws on a string.
std::string JsonText(const nlohmann::json& value);

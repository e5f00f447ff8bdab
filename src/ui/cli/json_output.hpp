#pragma once
// Answers for scripts: with "--json" a command prints exactly one JSON document on standard
// output (one line, ending with a line end) instead of its text. The documents are built here
// from typed results, with their keys in a fixed order; a key once written keeps its name and
// type. Runs on the front-end thread.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "actions/install_report.hpp"
#include "ui/cli/matches.hpp"
#include "ui/install_request.hpp"

namespace pellaro::cli {

using JsonDocument = nlohmann::ordered_json;

enum class OutputFormat { text, json };

// The format the matched command asks for: json when its "json" flag was given.
OutputFormat output_format(const Matches& matches);

// The document as it is printed: compact, one line and a line end. Text that is not UTF-8 (a
// remote service's bytes, a path's name) is replaced by U+FFFD; the library escapes the rest.
std::string json_text(const JsonDocument& document);

// `text` as a JSON string, with the bytes that are not UTF-8 replaced by U+FFFD: a folder's or a
// service's text need not be UTF-8, and the document must still dump.
JsonDocument json_string(std::string_view text);

// Each of `texts`, after `prefix`, as json_string() makes it.
JsonDocument json_strings(const std::vector<std::string>& texts, std::string_view prefix = {});

// {"error": {"message": message}}.
JsonDocument error_document(std::string_view message);

// The object that names what an install did (see the README's "Scripts and panels").
JsonDocument install_document(ui::InstallKind kind, const actions::InstallReport& report);

}  // namespace pellaro::cli

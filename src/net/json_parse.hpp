#pragma once
// Strict parsing of JSON text from outside: exactly one document, no duplicated object keys, and
// a bounded nesting depth (deeper documents are refused before they can exhaust the stack of
// anything that walks them recursively). Object key order is kept. And the one way a document
// becomes text. Thread-safe.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "errors.hpp"

namespace pellaro::net {

// Deepest nesting of arrays and objects that a document may have.
inline constexpr std::size_t k_max_json_depth = 512;

// The parsed document, or a text saying what was wrong and where: the JSON library's message
// (with line and column) for syntax errors, trailing characters and empty input; the JSON path
// (such as "[2].separator") of a duplicated key; the depth limit.
std::expected<nlohmann::ordered_json, std::string> parse_json_strict(std::string_view text);

// "the top level" for the root, else the path itself.
std::string describe_json_path(const std::string& path);

// `value` as text (compact when `indent` is -1, else indented by that many spaces); the JSON
// library's error when a string in it is not valid UTF-8.
Result<std::string> dump_json(const nlohmann::ordered_json& value, int indent = -1);

}  // namespace pellaro::net

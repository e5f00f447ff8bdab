#pragma once
// Small text operations on bytes, shared by every layer: replacing, trimming and comparing without
// regard to the case of ASCII letters. Nothing here knows of locales or Unicode: bytes outside
// ASCII are compared and kept exactly. Pure functions, safe from any thread.

#include <string>
#include <string_view>
#include <vector>

namespace pellaro::util {

// The characters that std::isspace knows in the "C" locale.
inline constexpr std::string_view k_ascii_space = " \t\n\r\f\v";

// `text` with every occurrence of `from` replaced by `to`, left to right; the search goes on after
// each replacement, so matches do not overlap and `to` is never searched again. An empty `from`
// matches nothing: `text` comes back unchanged.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// `text` without the leading and trailing characters that are in `characters`; empty when it
// holds nothing else. A view into `text`.
std::string_view trim(std::string_view text, std::string_view characters = k_ascii_space);

// True when `a` and `b` have the same length and equal bytes once ASCII letters are of one case;
// every other byte (UTF-8 sequences included) must match exactly.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// The parts in order with `separator` between each two; empty when there are none.
std::string join(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace pellaro::util

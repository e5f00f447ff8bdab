/*
 * Each function makes one pass over its bytes and builds a new string or answers directly, except
 * that trim only narrows the view it was given, so its result lives no longer than the caller's
 * buffer.
 */
#include "util/text.hpp"

#include <algorithm>

namespace pellaro::util {
namespace {

// Unlike std::tolower, this range test ignores the locale and is defined for negative char values.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would be found at `start` forever, as `start` would never advance.
    if (from.empty()) {
        return std::string(text);
    }
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string_view::npos;
         at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::string_view trim(std::string_view text, std::string_view characters) {
    const std::size_t first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) {
        return {};
    }
    // A kept character exists here, so the second search cannot fail: " ab " gives 2 - 1 + 1 = 2
    // bytes.
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        out += (i == 0 ? std::string_view() : separator);
        out += parts[i];
    }
    return out;
}

}  // namespace pellaro::util

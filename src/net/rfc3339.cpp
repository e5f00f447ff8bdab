/*
 * Turns a date-time text into a UTC instant: a pattern and a range check settle shape and offset,
 * then the text is rebuilt in one uniform form for the date library.
 */
#include "net/rfc3339.hpp"

#include <date/date.h>

#include <regex>
#include <sstream>
#include <string>

namespace pellaro::net {
namespace {

// The date library is lenient about digit counts and ranges, so the shape is checked first.
const std::regex& shape() {
    static const std::regex pattern(
        R"(^(\d{4}-\d{2}-\d{2})[Tt ](\d{2}:\d{2}:\d{2})(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)");
    return pattern;
}

// The pattern has already fixed the digits, so std::stoi cannot throw: "+05:30" gives 5 and 30.
bool offset_in_range(const std::string& offset) {
    if (offset == "Z" || offset == "z") {
        return true;
    }
    int hours = std::stoi(offset.substr(1, 2));
    int minutes = std::stoi(offset.substr(4, 2));
    return hours <= 23 && minutes <= 59;
}

}  // namespace

std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parse_rfc3339(
    std::string_view text) {
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_match(text.begin(), text.end(), match, shape())) {
        return std::nullopt;
    }
    std::string offset = match[4].str();
    if (!offset_in_range(offset)) {
        return std::nullopt;
    }
    // Ten characters are the dot and nine digits, so ".1234567891" becomes ".123456789".
    std::string fraction = match[3].matched ? match[3].str().substr(0, 10) : "";
    std::string normalized = match[1].str() + "T" + match[2].str() + fraction +
                             (offset == "Z" || offset == "z" ? "+00:00" : offset);
    std::istringstream in(normalized);
    date::sys_time<std::chrono::nanoseconds> instant;
    in >> date::parse("%FT%T%Ez", instant);
    // Text left over after the offset counts as a failure too.
    if (in.fail() || in.peek() != std::char_traits<char>::eof()) {
        return std::nullopt;
    }
    return instant;
}

}  // namespace pellaro::net

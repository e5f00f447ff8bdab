#pragma once
// RFC 3339 date-times ("2015-12-03T09:24:44+00:00", "2019-07-19T09:25:47.123Z"). Thread-safe.

#include <chrono>
#include <optional>
#include <string_view>

namespace pellaro::net {

// The UTC instant of an RFC 3339 date-time with an offset ("Z" or "±hh:mm"), or nothing when the
// text is not one (wrong shape, impossible date or time). Fractions beyond nanoseconds are cut.
std::optional<std::chrono::sys_time<std::chrono::nanoseconds>> parse_rfc3339(std::string_view text);

}  // namespace pellaro::net

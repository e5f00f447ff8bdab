#pragma once
// Checks for relative paths that come from outside (a remote service, an archive).

#include <string_view>

namespace pellaro::util {

// True when `relative` (components separated by "/" or "\") is non-empty, not absolute (no leading
// "/" or "\", no drive letter such as "C:"), holds no NUL, no line break and no ".." component.
// "." and empty components are allowed.
bool is_safe_relative_path(std::string_view relative);

// True when `name` can be one path component: safe as above and without "/" or "\".
bool is_safe_file_name(std::string_view name);

// True when `name` is a safe file name of at most 255 bytes, the longest that common file systems
// take. A longer name passes the checks above but fails only when the file is created, after
// whatever came before has been done.
bool is_storable_file_name(std::string_view name);

}  // namespace pellaro::util

#pragma once
// Checks for relative paths that come from outside (a remote service, an archive). What is written
// on one system is unpacked or installed on another, so every check knows the hazards of Windows
// names on every platform. Pure functions, safe from any thread.

#include <string>
#include <string_view>

namespace pellaro::util {

// True when `relative`, read with "/" or "\" between components, names a place outside the
// directory it is joined to on some system: it is empty, starts with "/" or "\" or a drive such as
// "C:", or has a ".." component.
bool leaves_directory(std::string_view relative);

// Empty when `relative` is safe (below); otherwise why not, as a short phrase for an error message
// ("\"con\" is a device name on Windows").
std::string unsafe_path_reason(std::string_view relative);

// True when `relative` (components separated by "/") does not leave its directory (above) and
// every system can store it as it is: no backslash, no control character (NUL, line breaks and the
// rest of 1-31), none of < > : " | ? *, no component that is a Windows device name (CON, PRN, AUX,
// NUL, COM0-COM9, LPT0-LPT9 and COM or LPT with a superscript 1, 2 or 3, in any case, also with
// an extension such as "nul.txt"), and no component that ends in a dot or a space, which Windows
// drops. "." and empty components are allowed.
bool is_safe_relative_path(std::string_view relative);

// True when `name` can be one path component: safe as above, without "/" and not ".".
bool is_safe_file_name(std::string_view name);

// True when `name` is a safe file name of at most 255 bytes, the longest that common file systems
// take. A longer name passes the checks above but fails only when the file is created, after
// whatever came before has been done.
bool is_storable_file_name(std::string_view name);

}  // namespace pellaro::util

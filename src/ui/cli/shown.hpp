#pragma once
// Outside text (a folder's, a registry's, a service's) as the terminal shows it: control
// characters escaped and bytes that are not UTF-8 replaced, so that no such text can move the
// cursor or reorder a line.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/paths.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {

inline std::string shown(std::string_view text) {
    return util::printable(text);
}

inline std::string shown_path(const std::filesystem::path& path) {
    return util::printable(util::path_text(path));
}

}  // namespace pellaro::cli

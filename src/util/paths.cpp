#include "util/paths.hpp"

namespace pellaro::util {
namespace {

constexpr std::size_t k_max_file_name_bytes = 255;

}  // namespace

bool is_safe_relative_path(std::string_view relative) {
    if (relative.empty() || relative.front() == '/' || relative.front() == '\\') {
        return false;
    }
    if (relative.size() >= 2 && relative[1] == ':') {
        return false;
    }
    if (relative.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= relative.size()) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string_view::npos) {
            end = relative.size();
        }
        if (relative.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool is_safe_file_name(std::string_view name) {
    return is_safe_relative_path(name) && name.find_first_of("/\\") == std::string_view::npos &&
           name != ".";
}

bool is_storable_file_name(std::string_view name) {
    return is_safe_file_name(name) && name.size() <= k_max_file_name_bytes;
}

}  // namespace pellaro::util

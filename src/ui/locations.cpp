#include "ui/locations.hpp"

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "ui/platform_dirs.hpp"

namespace pellaro::ui {
namespace {

namespace fs = std::filesystem;

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (byte < 0x80) {
            ++i;
            continue;
        }
        if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            low = byte == 0xE0 ? 0xA0 : 0x80;
            high = byte == 0xED ? 0x9F : 0xBF;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            low = byte == 0xF0 ? 0x90 : 0x80;
            high = byte == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// The defaults end up in help text and option values, which are UTF-8 text.
std::string as_text(const fs::path& path) {
    std::string text = path.string();
    return is_valid_utf8(text) ? text : std::string("/");
}

std::optional<fs::path> working_directory() {
    std::error_code error;
    fs::path cwd = fs::current_path(error);
    if (error || cwd.empty()) {
        return std::nullopt;
    }
    return cwd;
}

fs::path current_or_fallback() {
    if (auto cwd = working_directory()) {
        return *cwd;
    }
    if (auto home = platform::home_directory()) {
        return *home;
    }
    return fs::path("/");
}

}  // namespace

std::string dot_minecraft_location() {
    if (auto launcher = platform::launcher_data_directory()) {
        return as_text(*launcher);
    }
    if (auto cwd = working_directory()) {
        return as_text(*cwd);
    }
    return "/";
}

std::string current_location() {
    return as_text(current_or_fallback());
}

std::string server_location() {
    return as_text(current_or_fallback() / "server");
}

}  // namespace pellaro::ui

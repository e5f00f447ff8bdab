#pragma once
// What the program prints that the command-line tests look for.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace pellaro::testing {

// The first line of a finished install, and the whole success message of a plain one.
inline constexpr std::string_view k_installed = "Installation complete!\n";
inline constexpr std::string_view k_success =
    "Installation complete!\n"
    "Pellaro has been successfully installed.\n";
// What every error line on standard error starts with.
inline constexpr std::string_view k_error = "Error while running Pellaro Installer CLI: ";

inline std::size_t line_count(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace pellaro::testing

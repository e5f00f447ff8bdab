#pragma once
// The program's name, version and fixed public addresses.

#include <string_view>

namespace pellaro {

inline constexpr std::string_view k_program_name = "Pellaro Installer";
inline constexpr std::string_view k_version = "0.4.0";
inline constexpr std::string_view k_user_agent = "pellaro-installer/0.4.0";
inline constexpr std::string_view k_mod_page_url =
    "https://modrinth.com/mod/pellaro-standard-libraries";

}  // namespace pellaro

#pragma once
// The names of the commands and the ids of the options (their long names) of the command tree,
// written once: the tree is built with them and the matches are read with them.

#include <string>
#include <string_view>

namespace pellaro::cli {

namespace command {
inline constexpr std::string_view client = "client";
inline constexpr std::string_view mmc = "mmc";
inline constexpr std::string_view server = "server";
inline constexpr std::string_view run = "run";
inline constexpr std::string_view status = "status";
inline constexpr std::string_view update = "update";
inline constexpr std::string_view remove = "remove";
}  // namespace command

namespace option {
inline constexpr std::string_view dir = "dir";
inline constexpr std::string_view generate_profile = "generate-profile";
inline constexpr std::string_view profile_name = "profile-name";
inline constexpr std::string_view game_dir = "game-dir";
inline constexpr std::string_view generate_zip = "generate-zip";
inline constexpr std::string_view copy_profile_path = "copy-profile-path";
inline constexpr std::string_view download_minecraft = "download-minecraft";
inline constexpr std::string_view args = "args";
inline constexpr std::string_view java = "java";
inline constexpr std::string_view gen = "gen";
inline constexpr std::string_view minecraft_version = "minecraft-version";
inline constexpr std::string_view loader_type = "loader-type";
inline constexpr std::string_view loader_version = "loader-version";
inline constexpr std::string_view exclude_plix = "exclude-plix";
inline constexpr std::string_view json = "json";
inline constexpr std::string_view bundle = "bundle";
inline constexpr std::string_view make_bundle = "make-bundle";
inline constexpr std::string_view yes = "yes";
inline constexpr std::string_view server_jar = "server-jar";
}  // namespace option

// The parser's name list of an option: "-d,--dir" for ("d", "dir"), "--gen" for ("", "gen").
inline std::string option_names(std::string_view short_name, std::string_view id) {
    std::string names;
    if (!short_name.empty()) {
        names = "-" + std::string(short_name) + ",";
    }
    return names + "--" + std::string(id);
}

}  // namespace pellaro::cli

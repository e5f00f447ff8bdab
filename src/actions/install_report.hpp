#pragma once
// What an install did, as the installer saw it happen: the versions it used, the folder it wrote
// into and every file and folder it wrote there. A front end tells the user (or a script) from
// this, never by guessing what an installer would have written.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/install_inputs.hpp"

namespace pellaro::actions {

// How the server that an install made is started: what "server ... run" would start.
struct ServerLaunch {
    std::filesystem::path launch_jar;       // absolute
    std::vector<std::string> java_command;  // the program, then its arguments; run in the folder
};

struct InstallReport {
    std::string game_version;  // the game version's id
    net::LoaderType loader = net::LoaderType::fabric;
    std::string loader_version;
    // The generation the names were made with (the given one, or else the stable one); absent
    // when none was given and the install needed no name from it (a server).
    std::optional<std::uint32_t> generation;
    IncludePlix plix = IncludePlix::no;
    std::optional<std::string> plix_version;  // when Plix was included
    std::filesystem::path folder;             // absolute
    // Relative to `folder`, "/"-separated, in the order written: the files written and the
    // folders made by name (not the parents that a file needed on the way).
    std::vector<std::string> written;
    std::optional<std::string> profile_name;  // the launcher profile or the instance
    std::optional<ServerLaunch> server;

    // Records `path`, relative to `folder`.
    void add_written(std::string_view path) { written.emplace_back(path); }
};

// A report with the inputs' versions and `dir` made absolute (its real path when it exists).
InstallReport report_for(const InstallInputs& inputs, const std::filesystem::path& dir,
                         IncludePlix plix);

// `path` relative to `folder`, "/"-separated (UTF-8).
std::string relative_text(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace pellaro::actions

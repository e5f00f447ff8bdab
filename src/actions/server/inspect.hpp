#pragma once
// What this program made in a server folder, told from the launch jar's contents: the launcher
// classes the install copies into it and the game version its manifest records. The libraries
// it names are checked where they lie; a name that leads out of the folder (also through a
// link) is reported, never followed. Reads files only and changes nothing, except
// fetch_library_records(), which asks the metadata service. Synchronous; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/server/checksum.hpp"
#include "errors.hpp"
#include "net/meta.hpp"

namespace pellaro::actions::server {

enum class LibraryState {
    present,     // a regular file (not checked against a record, or matching it)
    missing,     // nothing there, or no regular file
    wrong_size,  // its size differs from the record's
    wrong_sha1,  // its SHA-1 differs from the record's
    outside,     // the name leads out of the server folder: not looked at
};

// Where every library of a server install lies, as the launch jar's Class-Path names them.
inline constexpr std::string_view k_libraries = "libraries/";

struct ServerLibrary {
    std::string path;  // as the launch jar's Class-Path names it, decoded: "libraries/…/x.jar"
    LibraryState state = LibraryState::missing;
    std::string detail;  // for wrong_size and wrong_sha1: "294 bytes, recorded 300"
};

struct ServerInstall {
    std::filesystem::path launch_jar;
    std::string game_version;  // the manifest's "Minecraft-Version"
    net::LoaderType loader = net::LoaderType::fabric;
    std::string loader_version;            // from the loader library's path; empty without one
    std::string intermediary_version;      // from the project's intermediary library's path
    bool plix = false;                     // the jar starts the server through the Plix agent
    bool server_jar_present = false;       // "server.jar" is a regular file
    std::vector<ServerLibrary> libraries;  // the Class-Path's, by path
};

// The install of this program in the server folder `dir`: the first of
// "fabric-server-launch.jar" and "quilt-server-launch.jar" that is one of its launch jars.
// Libraries are only looked for (present or missing). Nothing when there is none.
std::optional<ServerInstall> inspect(const std::filesystem::path& dir);

// What the metadata service records for the libraries of `install`'s server launch profile
// (without a generation: a server folder records none), keyed by their path as in
// ServerLibrary::path. Fails with the service's error.
Result<std::map<std::string, FileRecord>> fetch_library_records(const ServerInstall& install);

// Checks each present library of `install` in `dir` against its record: size first, then SHA-1.
void check_libraries(const std::filesystem::path& dir, ServerInstall& install,
                     const std::map<std::string, FileRecord>& records);

}  // namespace pellaro::actions::server

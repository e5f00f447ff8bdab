#pragma once
// Taking away what this program made in a server folder, told from the launch jar as inspect()
// tells it: the libraries its Class-Path names (only regular files inside "libraries/", reached
// through no link), the loader's cache folder, the launch jar itself last, and "server.jar" only
// when asked. Worlds, mods, configs, logs, "eula.txt" and "server.properties" are never touched.
// Synchronous; safe from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"

namespace pellaro::actions::server {

enum class RemoveServerJar { yes, no };

// A path the launch jar names that is not removed, and why.
struct SkippedPath {
    std::string path;  // as the Class-Path names it
    std::string reason;
};

// What a removal takes away (or would), in the order it removes them, paths relative to the
// server folder with "/" between their parts.
struct ServerRemoval {
    std::vector<std::string> files;    // libraries, "server.jar" when asked, the launch jar last
    std::vector<std::string> folders;  // the loader's cache folder
    std::vector<SkippedPath> skipped;
    // Every library path the launch jar names inside "libraries/", present or not: the folders
    // on their way that are left empty go too.
    std::vector<std::string> library_paths;
};

// What remove_server_install() would take away in `dir`; nothing when no launch jar of this
// program is there. Libraries already gone are left out, so a second removal finishes a first
// that was cut short. Changes nothing.
std::optional<ServerRemoval> plan_server_removal(const std::filesystem::path& dir,
                                                 RemoveServerJar server_jar);

// Removes what `plan` names, checking each path again just before (a path that has become a
// link or something other than a regular file is left), then the folders under "libraries" that
// this left empty. Fails with the first removal that fails.
Status remove_server_install(const std::filesystem::path& dir, const ServerRemoval& plan);

}  // namespace pellaro::actions::server

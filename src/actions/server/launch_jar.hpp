#pragma once
// The launch jar of a server directory: the carried launcher jar's entries, a manifest whose
// Class-Path names the libraries, the Plix arguments file and the Fabric properties file.
// Not thread-safe for one directory; distinct directories may be written at once.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "net/meta.hpp"

namespace pellaro::actions::server {

struct LaunchJarInputs {
    std::filesystem::path server_dir;  // canonical; every path below lies inside it
    net::LoaderType loader = net::LoaderType::fabric;
    std::string game_version_id;
    std::string launch_main_class;
    std::string properties_main_class;  // Fabric: the profile's "mainClass"; unused for Quilt
    std::vector<std::string> jvm_args;
    std::vector<std::filesystem::path> library_paths;  // absolute, Plix jar included, in order
    std::optional<std::filesystem::path> plix_jar;     // absolute; absent without Plix
};

// "fabric-server-launch.jar" or "quilt-server-launch.jar".
std::string launch_jar_name(net::LoaderType loader);

// Replaces server_dir / launch_jar_name(loader) with a jar built from the launcher jar carried in
// the program. Entries: the launcher's entries but its manifest (raw copies), "pellaro-args.json"
// (with Plix), "META-INF/MANIFEST.MF", "fabric-server-launch.properties" (Fabric). The manifest's
// Class-Path names each library by a relative URL (percent-encoded UTF-8, so "a b.jar" is
// "a%20b.jar"); a library whose path is not UTF-8 is left out. Fails with the
// I/O or zip error's text, or with "prefix not found" for a path outside server_dir. The file
// appears whole or not at all.
Status write_launch_jar(const LaunchJarInputs& inputs);

// The same from the given launcher jar bytes.
Status write_launch_jar(const LaunchJarInputs& inputs, std::span<const std::byte> launcher_jar);

// `path` relative to `base`, its names joined by "/" (UTF-8 on Windows, the stored bytes
// elsewhere), when `base` is a leading part of it; else fails with "prefix not found". Compares
// components, not text.
Result<std::string> relative_inside(const std::filesystem::path& path,
                                    const std::filesystem::path& base);

}  // namespace pellaro::actions::server

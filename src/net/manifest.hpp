#pragma once
// The game version manifests of the project web site, the vanilla launch JSONs and details
// documents they point to (the vanilla profile's name in generations.hpp).

#include <string>
#include <string_view>

#include "errors.hpp"
#include "net/generations.hpp"
#include "net/records.hpp"

namespace pellaro::net {

Result<VersionManifest> fetch_version_manifest(Generation generation);

Result<VersionDetails> fetch_version_details(const MinecraftVersion& version);

struct LwjglInfo {
    std::string url;      // the library's artifact url, empty when it has none
    std::string version;  // third part of the library name
};
// The first library of the details document whose maven artifact is exactly "lwjgl".
Result<LwjglInfo> find_lwjgl_url_version(const MinecraftVersion& version);

namespace manifest {

struct VanillaLaunchJson {
    std::string name;  // vanilla profile name, e.g. 1.8.9-gen2
    std::string text;  // the vanilla launch JSON with "id" set to name, compact
};

Result<VanillaLaunchJson> fetch_launch_json(const MinecraftVersion& version, Generation generation);

}  // namespace manifest
}  // namespace pellaro::net

#pragma once
// The game version manifests of the project web site, the vanilla launch JSONs and details
// documents they point to.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "net/meta.hpp"

namespace pellaro::net {

struct LatestVersions {
    std::string release, snapshot, pending, old_alpha, old_beta, alpha_server, classic_server;
};

struct MinecraftVersion {
    std::string id;
    std::string type;
    std::string url;
    std::chrono::sys_time<std::chrono::nanoseconds> release_time;  // "releaseTime", UTC
    std::string details;

    // False for the types "release", "snapshot" and "pending"; true for every other type.
    bool is_historical() const;
};

struct VersionManifest {
    LatestVersions latest;
    std::vector<MinecraftVersion> versions;
};

struct VersionDownload {
    std::string sha1;
    std::uint32_t size = 0;
    std::string url;
};

struct VersionDownloads {
    std::optional<VersionDownload> client;
    std::optional<VersionDownload> server;
};

struct VersionDetails {
    std::string normalized_version;
    VersionDownloads downloads;
    nlohmann::ordered_json libraries;  // null when absent
};

Result<VersionManifest> fetch_version_manifest(Generation generation);

// "{version}-gen{generation}"; asks for the stable generation when none is given.
Result<std::string> vanilla_profile_name(std::string_view version, Generation generation);

Result<VersionDetails> fetch_version_details(const MinecraftVersion& version);

struct LwjglInfo {
    std::string url;      // the library's artifact url, empty when it has none
    std::string version;  // third part of the library name
};
// The first library of the details document whose maven artifact is exactly "lwjgl".
Result<LwjglInfo> find_lwjgl_url_version(const MinecraftVersion& version);

// The download of one side, or "manifest.error.no_download_for_version".
Result<VersionDownload> download_for_side(const VersionDownloads& downloads, meta::Side side);

namespace manifest {

struct VanillaLaunchJson {
    std::string name;  // vanilla profile name, e.g. 1.8.9-gen2
    std::string text;  // the vanilla launch JSON with "id" set to name, compact
};

Result<VanillaLaunchJson> fetch_launch_json(const MinecraftVersion& version, Generation generation);

}  // namespace manifest
}  // namespace pellaro::net

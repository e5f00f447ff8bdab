#pragma once
// The records that the project's services and the game vendor's documents are decoded into
// (decode.hpp), and the small types that the queries over them share. Plain values, owned by
// their caller.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"

namespace pellaro::net {

// An intermediary generation; absent asks the services for their default.
using Generation = std::optional<std::uint32_t>;

namespace meta {
// The side of the game that a launch profile or a download is for.
enum class Side { client, server };
}  // namespace meta

// One loader release of the metadata service.
struct LoaderVersion {
    std::string version;
    bool stable = false;
    std::string maven;
    std::string separator;
    std::int32_t build = 0;

    // True when the version text holds no "-".
    bool is_stable() const;
};

// The intermediary mapping that a generation has for one game version.
struct IntermediaryVersion {
    std::string version;
    bool stable = false;
    std::string maven;
};

struct IntermediaryGenerations {
    std::uint32_t latest = 0;  // "latestIntermediaryGeneration"
    std::uint32_t stable = 0;  // "stableIntermediaryGeneration"
};

// An extra library that a launch profile needs for a game version.
struct ProfileJsonLibrary {
    std::string name;
    std::string url;
};

// What a launch profile's library may carry to check its download ("sha1", "size"). Either may
// be absent (or null); one that is present has its type, or the profile fails to decode.
struct LibraryChecks {
    std::optional<std::string> sha1;
    std::optional<std::uint64_t> size;
};

struct LatestVersions {
    std::string release, snapshot, pending, old_alpha, old_beta, alpha_server, classic_server;
};

// One game version of a version manifest.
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

// The download of one side, or "manifest.error.no_download_for_version".
Result<VersionDownload> download_for_side(const VersionDownloads& downloads, meta::Side side);

// The details document of one game version.
struct VersionDetails {
    std::string normalized_version;
    VersionDownloads downloads;
    nlohmann::ordered_json libraries;  // null when absent
};

// The latest release of an artifact of the project's maven repository.
struct MavenVersion {
    std::string version;
    bool is_snapshot = false;  // "isSnapshot"
};

}  // namespace pellaro::net

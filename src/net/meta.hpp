#pragma once
// Queries of the metadata service (the generations' own in generations.hpp) and the launch
// profile of a loader (fetched and rewritten to the project's intermediary library).

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.hpp"
#include "net/generations.hpp"
#include "net/records.hpp"

namespace pellaro::net {

enum class LoaderType { fabric, quilt };

// "fabric" / "quilt"
std::string_view loader_name(LoaderType type);
// "fabric-loader" / "quilt-loader"
std::string_view loader_list_segment(LoaderType type);
// "Fabric" / "Quilt"
std::string_view loader_display_name(LoaderType type);
// "net.fabricmc.fabric-loader" / "org.quiltmc.quilt-loader"
std::string_view loader_component_id(LoaderType type);

Result<std::vector<IntermediaryVersion>> fetch_intermediary_versions(Generation generation);
Result<std::vector<LoaderVersion>> fetch_loader_versions_type(Generation generation,
                                                              LoaderType type);
// Fabric first, then Quilt (not asked when Fabric failed); both keys present on success.
Result<std::map<LoaderType, std::vector<LoaderVersion>>> fetch_loader_versions(
    Generation generation);

Result<std::vector<ProfileJsonLibrary>> fetch_profile_libraries(std::string_view game_version,
                                                                Generation generation);

namespace meta {

struct LaunchProfile {
    std::string id;               // the profile's "id" as the service sent it
    nlohmann::ordered_json json;  // the rewritten profile
};

// Fetches the client or server launch profile of a loader version for `game_version` (the
// intermediary version's "version", possibly with a "-client"/"-server" suffix), sets
// "inheritsFrom" to the vanilla profile name, rewrites the intermediary libraries to the
// project's repository and appends the extra libraries of the game version.
// The vanilla profile name is vanilla_profile_name(vanilla_version or else game_version,
// generation): callers pass the manifest id as `vanilla_version` so that the name matches the
// vanilla profile that is actually written (1.2.5-gen2, not 1.2.5-client-gen2).
Result<LaunchProfile> fetch_launch_json(
    std::string_view game_version, LoaderType loader, std::string_view loader_version,
    Generation generation, Side side,
    std::optional<std::string_view> vanilla_version = std::nullopt);

// The string elements of a launch profile's "arguments"."jvm" (others are skipped: neither the
// JVM nor Prism takes them), or nothing when the profile has no such array.
std::optional<std::vector<std::string>> jvm_arguments(const nlohmann::ordered_json& profile);

}  // namespace meta
}  // namespace pellaro::net

#pragma once
// The contents of an instance's files, built from the built-in templates and the resolved
// versions. Pure functions: no I/O, no network, safe from any thread.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "errors.hpp"
#include "net/meta.hpp"

namespace pellaro::actions::prism_pack {

// The Plix component's uid.
inline constexpr std::string_view k_plix_uid = "net.pellaromc.plix";

// One "${name}" placeholder and its value.
using Placeholder = std::pair<std::string_view, std::string>;

// `text` with every occurrence of each placeholder replaced, one placeholder after the other in
// the given order; values are inserted as they are (no escaping). The JSON files below escape
// their values first.
std::string fill_template(std::string_view text, const std::vector<Placeholder>& values);

// "org.lwjgl3" when the LWJGL version starts with 3, otherwise "org.lwjgl".
std::string_view lwjgl_uid(std::string_view lwjgl_version);

// The intermediary's "maven" text without its ":" + "version" suffix
// (org.example:mappings:1.8.9 with version 1.8.9 gives org.example:mappings); fails with
// "mmc.error.failed_to_retrieve_intermediary_coordinates" when that suffix is missing.
Result<std::string> intermediary_maven(const net::IntermediaryVersion& intermediary);

// "Pellaro Gen{generation} {Fabric|Quilt} {game version}". Fails when the name could not be one
// file name inside the output directory on every system (a path separator, "..", a line break, a
// name Windows cannot store), which also keeps remote text from adding lines to "instance.cfg".
Result<std::string> instance_name(std::uint32_t generation, net::LoaderType loader,
                                  std::string_view game_version_id);

// What the component list is filled with.
struct PackValues {
    std::string mc_version;
    std::string intermediary_version;
    std::string loader_version;
    net::LoaderType loader = net::LoaderType::fabric;
    std::string lwjgl_version;  // not empty
};

// The filled component list ("mmc-pack.json" before the added components), parsed keeping key
// order; every value is held exactly as given. Fails with the JSON error when a value is not
// valid UTF-8.
Result<nlohmann::ordered_json> mmc_pack(const PackValues& values);

// "patches/net.fabricmc.intermediary.json", filled; the maven repository is the project's. The
// values are JSON-escaped into the template's strings; fails with the JSON error when one is not
// valid UTF-8.
Result<std::string> intermediary_patch(std::string_view mc_version,
                                       std::string_view intermediary_version,
                                       std::string_view intermediary_maven);

// "instance.cfg" with the instance name filled in; the name comes from instance_name().
std::string instance_cfg(std::string_view instance_name);

// A library upgrade of the metadata service, split for its patch and component.
struct LibraryUpgrade {
    std::string name;  // group:artifact:version, as the service sent it
    std::string url;
    std::string uid;       // the name up to its last ":", with ":" replaced by "."
    std::string artifact;  // between the first and the last ":"
    std::string version;   // after the last ":"
};

// Splits a library upgrade's name. Fails when the name has fewer than two ":" or when the uid
// could not be one file name under "patches/".
Result<LibraryUpgrade> library_upgrade(const net::ProfileJsonLibrary& library);

// "patches/<uid>.json" of a library upgrade (the one-line template, filled with the values
// JSON-escaped). Fails with the JSON error when a value is not valid UTF-8.
Result<std::string> library_patch(const LibraryUpgrade& upgrade);

// The LWJGL patch, compact JSON.
Result<std::string> lwjgl_patch(std::string_view lwjgl_version);

// "patches/net.pellaromc.plix.json", compact JSON.
Result<std::string> plix_patch(std::string_view plix_version);

// A component appended to the pack: "cachedName", "cachedVersion", "uid".
nlohmann::ordered_json added_component(std::string_view name, std::string_view version,
                                       std::string_view uid);

}  // namespace pellaro::actions::prism_pack

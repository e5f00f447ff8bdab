/*
 * Queries the meta service for intermediary, loader and library lists, and assembles the launch
 * profile of a modded game from them. Every URL starts from one root that depends on the
 * generation, and the per-loader parts come from a table. A launch profile is fetched, checked for
 * an id, linked to its vanilla parent, and then has its libraries redirected and extended. The JVM
 * arguments can be read from a profile separately, without any request.
 */
#include "net/meta.hpp"

#include <array>

#include "i18n/i18n.hpp"
#include "net/endpoints.hpp"
#include "net/http.hpp"
#include "util/text.hpp"

namespace pellaro::net {
namespace {

struct LoaderNames {
    // Used as the launch profile path's loader part, where "-loader" is added; the list segment
    // already contains it.
    std::string_view name;
    std::string_view list_segment;
    std::string_view display_name;
    std::string_view component_id;
};

// Rows are picked by the enumerator's numeric value, so their order must match LoaderType and a
// new loader needs its row at the matching position. The accessors return views of these literals,
// which stay valid for the whole run.
constexpr std::array<LoaderNames, 2> k_loaders{{
    {"fabric", "fabric-loader", "Fabric", "net.fabricmc.fabric-loader"},
    {"quilt", "quilt-loader", "Quilt", "org.quiltmc.quilt-loader"},
}};

const LoaderNames& names(LoaderType type) {
    return k_loaders[static_cast<std::size_t>(type)];
}

// "/v3/versions/" or "/v3/versions/gen<N>/".
std::string versions_root(Generation generation) {
    std::string root = endpoints().meta + "/v3/versions/";
    if (generation) {
        root += "gen" + std::to_string(*generation) + "/";
    }
    return root;
}

}  // namespace

std::string_view loader_name(LoaderType type) {
    return names(type).name;
}
std::string_view loader_list_segment(LoaderType type) {
    return names(type).list_segment;
}
std::string_view loader_display_name(LoaderType type) {
    return names(type).display_name;
}
std::string_view loader_component_id(LoaderType type) {
    return names(type).component_id;
}

Result<std::vector<IntermediaryVersion>> fetch_intermediary_versions(Generation generation) {
    return get_json<std::vector<IntermediaryVersion>>(versions_root(generation) + "intermediary");
}

Result<std::vector<LoaderVersion>> fetch_loader_versions_type(Generation generation,
                                                              LoaderType type) {
    return get_json<std::vector<LoaderVersion>>(versions_root(generation) +
                                                std::string(loader_list_segment(type)));
}

Result<std::map<LoaderType, std::vector<LoaderVersion>>> fetch_loader_versions(
    Generation generation) {
    std::map<LoaderType, std::vector<LoaderVersion>> lists;
    // A new loader must be added here as well, or its list is missing from the map.
    for (LoaderType type : {LoaderType::fabric, LoaderType::quilt}) {
        // The first failed fetch ends the function, so the caller gets the lists of both loaders
        // or an error, not a partial map.
        TRY_ASSIGN(lists[type], fetch_loader_versions_type(generation, type));
    }
    return lists;
}

Result<std::vector<ProfileJsonLibrary>> fetch_profile_libraries(std::string_view game_version,
                                                                Generation generation) {
    return get_json<std::vector<ProfileJsonLibrary>>(versions_root(generation) + "libraries/" +
                                                     std::string(game_version));
}

namespace meta {
namespace {

using Json = nlohmann::ordered_json;

// These are prefixes without a version, so one entry matches whichever version follows.
constexpr std::string_view k_fabric_intermediary = "net.fabricmc:intermediary";
constexpr std::string_view k_quilt_intermediary = "org.quiltmc:hashed";
constexpr std::string_view k_project_intermediary = "net.pellaromc:verdane-intermediary";

// For generation 2, fabric, game 1.8.9, loader 0.16.0 and the client side, the path is
// "/v3/versions/gen2/fabric-loader/1.8.9/0.16.0/profile/json".
std::string launch_profile_url(std::string_view game_version, LoaderType loader,
                               std::string_view loader_version, Generation generation, Side side) {
    return versions_root(generation) + std::string(loader_name(loader)) + "-loader/" +
           std::string(game_version) + "/" + std::string(loader_version) +
           (side == Side::server ? "/server/json" : "/profile/json");
}

// Points the loader ecosystems' intermediary libraries at the project's own.
void rewrite_intermediary_libraries(Json& libraries) {
    const std::string repository = endpoints().maven + "/releases/";
    for (Json& library : libraries) {
        if (!library.is_object()) {
            continue;
        }
        auto name = library.find("name");
        if (name == library.end() || !name->is_string()) {
            continue;
        }
        const std::string& text = name->get_ref<const std::string&>();
        for (std::string_view prefix : {k_fabric_intermediary, k_quilt_intermediary}) {
            if (text.starts_with(prefix)) {
                // Only the prefix changes and the version stays: "net.fabricmc:intermediary:1.8.9"
                // becomes "net.pellaromc:verdane-intermediary:1.8.9". The url must change with it,
                // since the renamed artifact is looked up in the project's repository.
                library["name"] = util::replace_all(text, prefix, k_project_intermediary);
                library["url"] = repository;
                // The assignment to "name" replaced the string that text refers to, so no further
                // prefix may be tested against it.
                break;
            }
        }
    }
}

Status add_profile_libraries(Json& profile, std::string_view game_version, Generation generation) {
    // Fetched before the libraries are touched, so a failed request leaves them as they were.
    TRY_ASSIGN(auto extra, fetch_profile_libraries(game_version, generation));
    Json& libraries = profile["libraries"];  // a missing key is added last, as null
    // A missing or non-array value counts as success, and the fetched libraries are then not
    // added.
    if (!libraries.is_array()) {
        return {};
    }
    // Runs before the extra libraries are appended, so those keep the name and url the service
    // gave them.
    rewrite_intermediary_libraries(libraries);
    for (const ProfileJsonLibrary& library : extra) {
        Json entry = Json::object();
        entry["name"] = library.name;
        entry["url"] = library.url;
        libraries.push_back(std::move(entry));
    }
    return {};
}

}  // namespace

Result<LaunchProfile> fetch_launch_json(std::string_view game_version, LoaderType loader,
                                        std::string_view loader_version, Generation generation,
                                        Side side,
                                        std::optional<std::string_view> vanilla_version) {
    TRY_ASSIGN(Json profile, get_json<Json>(launch_profile_url(game_version, loader, loader_version,
                                                               generation, side)));
    // A document that is not an object is mapped to end(), so the one test below covers it, a
    // missing id and an id of another type.
    auto id = profile.is_object() ? profile.find("id") : profile.end();
    if (id == profile.end() || !id->is_string()) {
        return fail(i18n::translate("meta.error.launch_json_no_id"));
    }
    // Copied now, because adding a key below can invalidate the iterator and the profile is moved
    // away at the end.
    std::string profile_id = id->get<std::string>();
    // The vanilla version, when given, only affects the parent's name; the profile and library
    // requests keep using the game version.
    TRY_ASSIGN(std::string parent,
               vanilla_profile_name(vanilla_version.value_or(game_version), generation));
    profile["inheritsFrom"] = parent;
    TRY(add_profile_libraries(profile, game_version, generation));
    return LaunchProfile{std::move(profile_id), std::move(profile)};
}

// Returns nothing when the profile has no "jvm" array under "arguments", but an empty list when
// that array exists and holds no strings, so callers can tell the two apart.
std::optional<std::vector<std::string>> jvm_arguments(const nlohmann::ordered_json& profile) {
    if (!profile.is_object()) {
        return std::nullopt;
    }
    auto arguments = profile.find("arguments");
    if (arguments == profile.end() || !arguments->is_object()) {
        return std::nullopt;
    }
    auto jvm = arguments->find("jvm");
    if (jvm == arguments->end() || !jvm->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> strings;
    for (const auto& element : *jvm) {
        // Elements that are not strings, such as objects with conditions, are skipped and the
        // order is kept: ["-Xss1M", {"rules": []}, "-cp"] gives "-Xss1M" and "-cp".
        if (element.is_string()) {
            strings.push_back(element.get<std::string>());
        }
    }
    return strings;
}

}  // namespace meta
}  // namespace pellaro::net

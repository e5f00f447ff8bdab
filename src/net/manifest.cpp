/*
 * Fetches the version manifest and the documents its entries point to, and extracts or adjusts
 * what an installation needs from them. Typed fetches go straight through the JSON helpers, while
 * the LWJGL search and the launch JSON work on the raw document. The launch JSON is fetched as
 * text, parsed strictly, given the profile name as its id and written out again. Failures at any
 * step come back as the Result's error.
 */
#include "net/manifest.hpp"

#include "i18n/i18n.hpp"
#include "net/endpoints.hpp"
#include "net/http.hpp"
#include "net/json_parse.hpp"

namespace pellaro::net {
namespace {

using Json = nlohmann::ordered_json;

// The artifact and version parts of a maven coordinate "group:artifact:version[:classifier]".
struct Coordinate {
    // Both views point into the string that was split and must not outlive it.
    std::string_view artifact;
    std::optional<std::string_view> version;
};

std::optional<Coordinate> split_coordinate(std::string_view name) {
    std::size_t first = name.find(':');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    // For "org.lwjgl:lwjgl:3.3.1:natives" the colons are at 9, 15 and 21, giving "lwjgl" from 10
    // and "3.3.1" from 16. When a later colon is missing, the npos arithmetic yields a huge
    // length, which substr cuts at the end of the name.
    std::size_t second = name.find(':', first + 1);
    Coordinate coordinate{name.substr(first + 1, second - first - 1), std::nullopt};
    if (second != std::string_view::npos) {
        std::size_t third = name.find(':', second + 1);
        coordinate.version = name.substr(second + 1, third - second - 1);
    }
    return coordinate;
}

// The LWJGL library of a details document's "libraries" array, if it has one.
std::optional<LwjglInfo> find_lwjgl(const Json& details) {
    if (!details.is_object()) {
        return std::nullopt;
    }
    auto libraries = details.find("libraries");
    if (libraries == details.end() || !libraries->is_array()) {
        return std::nullopt;
    }
    for (const Json& library : *libraries) {
        if (!library.is_object() || !library.contains("name") || !library["name"].is_string()) {
            continue;
        }
        auto coordinate = split_coordinate(library["name"].get_ref<const std::string&>());
        // Names that are not coordinates, or name no version, cannot say which LWJGL it is.
        if (!coordinate || coordinate->artifact != "lwjgl" || !coordinate->version) {
            continue;
        }
        // The version is copied because the caller's document, which the view points into, is gone
        // once the lookup returns.
        LwjglInfo info{"", std::string(*coordinate->version)};
        auto artifact = library.find("artifact");
        if (artifact != library.end() && artifact->is_object() && artifact->contains("url") &&
            (*artifact)["url"].is_string()) {
            info.url = (*artifact)["url"].get<std::string>();
        }
        return info;
    }
    return std::nullopt;
}

}  // namespace

Result<VersionManifest> fetch_version_manifest(Generation generation) {
    std::string url = endpoints().website + "/mc-versions/";
    // Without a generation the path has no such segment; generation 2 gives
    // "/mc-versions/gen2/version_manifest.json".
    if (generation) {
        url += "gen" + std::to_string(*generation) + "/";
    }
    return get_json<VersionManifest>(url + "version_manifest.json");
}

Result<VersionDetails> fetch_version_details(const MinecraftVersion& version) {
    return get_json_client<VersionDetails>(client(), version.details);
}

Result<LwjglInfo> find_lwjgl_url_version(const MinecraftVersion& version) {
    TRY_ASSIGN(Json details, get_json_client<Json>(client(), version.details));
    if (auto info = find_lwjgl(details)) {
        return *info;
    }
    return fail(i18n::translate("manifest.error.no_lwjgl", {{"mc_version", version.id}}));
}

namespace manifest {

Result<VanillaLaunchJson> fetch_launch_json(const MinecraftVersion& version,
                                            Generation generation) {
    TRY_ASSIGN(std::string text, get_text_client(client(), version.url));
    auto parsed = parse_json_strict(text);
    if (!parsed) {
        // The received text follows the parser's message, so the error shows what the server
        // actually sent.
        return fail(parsed.error() + ": " + text);
    }
    Json launch_json = std::move(*parsed);
    // Assigning by key below would throw on an array, a string or a number.
    if (!launch_json.is_object()) {
        return fail(i18n::translate("manifest.error.fetching_launch_json"));
    }
    TRY_ASSIGN(std::string name, vanilla_profile_name(version.id, generation));
    // Must come before the dump, so that the id in the text and the returned name agree. An
    // existing id keeps its place among the keys; a missing one is added last.
    launch_json["id"] = name;
    TRY_ASSIGN(std::string dumped, dump_json(launch_json));
    return VanillaLaunchJson{std::move(name), std::move(dumped)};
}

}  // namespace manifest
}  // namespace pellaro::net

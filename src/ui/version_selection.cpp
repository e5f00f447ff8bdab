/*
 * Turns version texts into concrete records by matching them against the lists of the metadata
 * service. For game versions, supported_versions() joins the manifest with the intermediary
 * mappings, and the lookups and list filters then work on that joined record without fetching
 * again. Loader versions are picked from a list the caller passes in, and both update_target() and
 * "latest" rely on its order, with the newest first.
 */
#include "ui/version_selection.hpp"

#include <algorithm>

#include "util/text.hpp"

namespace pellaro::ui {
namespace {

net::meta::Side other_side(net::meta::Side side) {
    return side == net::meta::Side::client ? net::meta::Side::server : net::meta::Side::client;
}

}  // namespace

// The text is also part of a lookup key: intermediary_for() appends it to the game version id, so
// it has to match the "-client" and "-server" suffixes tested in supported_versions().
std::string_view side_name(net::meta::Side side) {
    return side == net::meta::Side::client ? "client" : "server";
}

// The requests run one after the other, so a failed manifest means the intermediaries are not
// asked for.
Result<MinecraftInformation> get_minecraft_information(net::Generation generation) {
    TRY_ASSIGN(auto manifest, net::fetch_version_manifest(generation));
    TRY_ASSIGN(auto intermediaries, net::fetch_intermediary_versions(generation));
    return supported_versions(std::move(manifest), std::move(intermediaries));
}

MinecraftInformation supported_versions(net::VersionManifest manifest,
                                        std::vector<net::IntermediaryVersion> intermediaries) {
    MinecraftInformation information;
    for (net::IntermediaryVersion& intermediary : intermediaries) {
        // The key is copied out first because the record it comes from is moved in the next
        // statement.
        std::string key = intermediary.version;
        information.intermediary_versions.insert_or_assign(std::move(key), std::move(intermediary));
    }
    const auto& mapped = information.intermediary_versions;
    for (net::MinecraftVersion& version : manifest.versions) {
        // One mapping of any form is enough, so a version mapped as "1.0-client" only is kept here
        // too. Whether it suits a given side is decided later by intermediary_for().
        if (mapped.contains(version.id) || mapped.contains(version.id + "-client") ||
            mapped.contains(version.id + "-server")) {
            information.versions.push_back(std::move(version));
        }
    }
    return information;
}

// The result points into `information`, so it is valid only while that object lives and its map is
// not changed.
const net::IntermediaryVersion* intermediary_for(const MinecraftInformation& information,
                                                 std::string_view id, net::meta::Side side) {
    const auto& mapped = information.intermediary_versions;
    const std::string plain(id);
    // The order gives the plain id precedence: for "1.0" on the server, "1.0" is tried first and
    // "1.0-server" only when that is absent.
    for (const std::string& key : {plain, plain + "-" + std::string(side_name(side))}) {
        if (auto found = mapped.find(key); found != mapped.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

Result<ChosenVersion> choose_minecraft_version(const MinecraftInformation& information,
                                               std::string_view typed, net::meta::Side side) {
    for (const net::MinecraftVersion& version : information.versions) {
        if (version.id != typed) {
            continue;
        }
        if (const auto* intermediary = intermediary_for(information, version.id, side)) {
            return ChosenVersion{version, *intermediary};
        }
        std::string_view other = side_name(other_side(side));
        // Reached when this side has no mapping. With only "1.0-client" present, asking for the
        // server says that the version is client-only, instead of the general message at the end.
        if (information.intermediary_versions.contains(version.id + "-" + std::string(other))) {
            return fail("Cannot install " + std::string(typed) + " for the " +
                        std::string(side_name(side)) + "! This version is " + std::string(other) +
                        "-only!");
        }
    }
    return fail("Could not find Minecraft version " + std::string(typed) +
                " among supported versions!");
}

bool shows_game_version(GameVersionFilter filter, const net::MinecraftVersion& version) {
    return (filter.snapshots && filter.historical) || version.type == "release" ||
           (filter.snapshots && version.type == "snapshot") ||
           (filter.historical && version.is_historical());
}

std::vector<std::string> game_version_ids(const MinecraftInformation& information,
                                          GameVersionFilter filter,
                                          std::optional<net::meta::Side> side) {
    std::vector<std::string> ids;
    for (const net::MinecraftVersion& version : information.versions) {
        // Without a side, versions mapped for one side only are listed too, and
        // choose_minecraft_version() can still refuse them for the other.
        if (shows_game_version(filter, version) &&
            (!side || intermediary_for(information, version.id, *side) != nullptr)) {
            ids.push_back(version.id);
        }
    }
    return ids;
}

bool shows_loader_version(Betas betas, const net::LoaderVersion& version) {
    return betas == Betas::shown || version.is_stable();
}

std::vector<std::string> offered_loader_versions(const std::vector<net::LoaderVersion>& versions,
                                                 Betas betas) {
    // Decided over the whole list before filtering. With two betas and no stable version, both are
    // offered even with Betas::hidden; one stable version is enough to hide them.
    const bool any_stable = std::ranges::any_of(versions, &net::LoaderVersion::is_stable);
    std::vector<std::string> offered;
    for (const net::LoaderVersion& version : versions) {
        if (!any_stable || shows_loader_version(betas, version)) {
            offered.push_back(version.version);
        }
    }
    return offered;
}

Result<std::string> update_target(const std::vector<net::LoaderVersion>& versions,
                                  std::string_view installed) {
    const std::vector<std::string> offered = offered_loader_versions(versions, Betas::hidden);
    // Happens only for an empty input list, since a list without stable versions is offered whole.
    if (offered.empty()) {
        return fail("The metadata service lists no loader versions");
    }
    // Walks the part of the list ahead of the first offered version. With 3-beta, 2 (stable), 1
    // (stable), the offer is 2: an installed 3-beta is met first and stays, while 1 or an unlisted
    // version gives 2. When all are betas, the first entry is itself the offer, so the walk stops
    // at once and an older beta moves up to it.
    for (const net::LoaderVersion& version : versions) {
        if (version.version == offered.front()) {
            break;
        }
        if (version.version == installed) {
            return std::string(installed);
        }
    }
    return offered.front();
}

// Both lists are fetched on every call, so a caller with several lookups does better to keep one
// MinecraftInformation and call choose_minecraft_version() on it.
Result<ChosenVersion> get_minecraft_version(std::string_view typed, net::Generation generation,
                                            net::meta::Side side) {
    TRY_ASSIGN(auto information, get_minecraft_information(generation));
    return choose_minecraft_version(information, typed, side);
}

Result<net::LoaderType> parse_loader_type(std::string_view text) {
    if (util::equals_ignoring_ascii_case(text, "fabric")) {
        return net::LoaderType::fabric;
    }
    if (util::equals_ignoring_ascii_case(text, "quilt")) {
        return net::LoaderType::quilt;
    }
    return fail("Unsupported loader type!");
}

Result<net::LoaderVersion> get_loader_version(std::string_view asked,
                                              const std::vector<net::LoaderVersion>& versions) {
    // Takes the first entry even when it is a beta, unlike update_target(), which prefers a stable
    // one. The word is compared exactly, so "Latest" is looked up as a version name.
    if (asked == "latest") {
        if (versions.empty()) {
            return fail("Failed to find loader version in list");
        }
        return versions.front();
    }
    auto found = std::find_if(versions.begin(), versions.end(),
                              [&](const net::LoaderVersion& v) { return v.version == asked; });
    if (found == versions.end()) {
        return fail("Could not find loader version: " + std::string(asked));
    }
    return *found;
}

}  // namespace pellaro::ui

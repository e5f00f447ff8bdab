/*
 * Narrows a generation's game versions to those with an intermediary mapping, then resolves typed
 * text to one version and its mapping for a side. Fetching and choosing are separate steps:
 * get_minecraft_version() does both, while choose_minecraft_version() makes no requests and can
 * run repeatedly over one fetched MinecraftInformation. Loader type and loader version are
 * resolved independently of these, from text and a list that the caller supplies.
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

std::string_view side_name(net::meta::Side side) {
    return side == net::meta::Side::client ? "client" : "server";
}

Result<MinecraftInformation> get_minecraft_information(net::Generation generation) {
    TRY_ASSIGN(auto manifest, net::fetch_version_manifest(generation));
    TRY_ASSIGN(auto intermediaries, net::fetch_intermediary_versions(generation));
    MinecraftInformation information;
    for (net::IntermediaryVersion& intermediary : intermediaries) {
        // The key is a copy because the record it comes from is moved into the map by the same
        // call.
        std::string key = intermediary.version;
        information.intermediary_versions.insert_or_assign(std::move(key), std::move(intermediary));
    }
    const auto& mapped = information.intermediary_versions;
    for (net::MinecraftVersion& version : manifest.versions) {
        // One mapping of any of the three forms is enough: a version "1.0" known only as
        // "1.0-server" is kept here, and choose_minecraft_version() refuses it later if the client
        // is wanted.
        if (mapped.contains(version.id) || mapped.contains(version.id + "-client") ||
            mapped.contains(version.id + "-server")) {
            information.versions.push_back(std::move(version));
        }
    }
    return information;
}

Result<ChosenVersion> choose_minecraft_version(const MinecraftInformation& information,
                                               std::string_view typed, net::meta::Side side) {
    const auto& mapped = information.intermediary_versions;
    for (const net::MinecraftVersion& version : information.versions) {
        if (version.id != typed) {
            continue;
        }
        // The order matters: the plain id wins over a mapping for one side. For "1.0" and the
        // client the keys tried are "1.0", then "1.0-client".
        for (const std::string& key :
             {version.id, version.id + "-" + std::string(side_name(side))}) {
            if (auto found = mapped.find(key); found != mapped.end()) {
                return ChosenVersion{version, found->second};
            }
        }
        // Neither key matched, so a mapping under the other side's name is the reason to report;
        // without one the loop runs on to the general failure below.
        std::string_view other = side_name(other_side(side));
        if (mapped.contains(version.id + "-" + std::string(other))) {
            return fail("Cannot install " + std::string(typed) + " for the " +
                        std::string(side_name(side)) + "! This version is " + std::string(other) +
                        "-only!");
        }
    }
    return fail("Could not find Minecraft version " + std::string(typed) +
                " among supported versions!");
}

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

Result<net::LoaderVersion> choose_loader_version(std::string_view asked,
                                                 const std::vector<net::LoaderVersion>& versions) {
    // This word is matched exactly, unlike the loader type: "Latest" would be looked up as a
    // version number. The empty list is refused first because front() needs an element.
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

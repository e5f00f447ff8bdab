#pragma once
// Turns a chosen game version text, loader type and loader version text into concrete records,
// for every front end. Every call makes its requests again, one after the other, on the calling
// thread; nothing is cached.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "net/manifest.hpp"
#include "net/meta.hpp"

namespace pellaro::ui {

// The supported game versions of one generation.
struct MinecraftInformation {
    // Manifest versions with an intermediary mapping (id, id-client or id-server), manifest order.
    std::vector<net::MinecraftVersion> versions;
    // Every intermediary version of the generation by its "version" (a later one replaces).
    std::map<std::string, net::IntermediaryVersion, std::less<>> intermediary_versions;
};

// A game version with the intermediary mapping chosen for one side.
struct ChosenVersion {
    net::MinecraftVersion game_version;
    net::IntermediaryVersion intermediary_version;
};

// Fetches the manifest, then the intermediary versions of `generation`; either failure is
// returned unchanged.
Result<MinecraftInformation> get_minecraft_information(net::Generation generation);

// The game version named exactly by `typed` with its mapping for `side` (the plain id, else
// id-<side>); fails when it is mapped only for the other side or not supported.
Result<ChosenVersion> choose_minecraft_version(const MinecraftInformation& information,
                                               std::string_view typed, net::meta::Side side);

// get_minecraft_information() of `generation`, then choose_minecraft_version().
Result<ChosenVersion> get_minecraft_version(std::string_view typed, net::Generation generation,
                                            net::meta::Side side);

// "fabric" / "quilt", compared without regard to ASCII case.
Result<net::LoaderType> parse_loader_type(std::string_view text);

// The loader version that `asked` names: "latest" takes the first entry in the service's order;
// any other text the first entry with exactly that version.
Result<net::LoaderVersion> choose_loader_version(std::string_view asked,
                                                 const std::vector<net::LoaderVersion>& versions);

// "client" / "server".
std::string_view side_name(net::meta::Side side);

}  // namespace pellaro::ui

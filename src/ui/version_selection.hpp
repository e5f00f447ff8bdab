#pragma once
// Turns a chosen game version text, loader type and loader version text into concrete records,
// and holds the rules by which every front end lists the versions to choose from. Every call that
// fetches makes its requests again, one after the other, on the calling thread; nothing is cached.

#include <map>
#include <optional>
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

// Which game versions a list shows besides the releases.
struct GameVersionFilter {
    bool snapshots = false;   // versions of type "snapshot"
    bool historical = false;  // historical versions (MinecraftVersion::is_historical)
};

// Every supported version, whatever its type.
inline constexpr GameVersionFilter k_every_game_version{true, true};

// Which loader versions a list shows besides the stable ones.
enum class Betas { hidden, shown };

// Fetches the manifest, then the intermediary versions of `generation`; either failure is
// returned unchanged.
Result<MinecraftInformation> get_minecraft_information(net::Generation generation);

// The supported versions from a manifest and the intermediary versions of its generation, fetched
// by the caller.
MinecraftInformation supported_versions(net::VersionManifest manifest,
                                        std::vector<net::IntermediaryVersion> intermediaries);

// The game version named exactly by `typed` with its mapping for `side` (the plain id, else
// id-<side>); fails when it is mapped only for the other side or not supported.
Result<ChosenVersion> choose_minecraft_version(const MinecraftInformation& information,
                                               std::string_view typed, net::meta::Side side);

// The mapping of the game version `id` for `side`: the plain id, else id-<side>; null when it
// has neither (it may still be mapped for the other side).
const net::IntermediaryVersion* intermediary_for(const MinecraftInformation& information,
                                                 std::string_view id, net::meta::Side side);

// Whether a list with `filter` shows `version`: releases always, snapshots and historical versions
// when asked for, and every type (also "pending" ones) when both are.
bool shows_game_version(GameVersionFilter filter, const net::MinecraftVersion& version);

// The ids of the supported versions that `filter` shows, in manifest order; with a side, only
// those that have a mapping for it.
std::vector<std::string> game_version_ids(const MinecraftInformation& information,
                                          GameVersionFilter filter,
                                          std::optional<net::meta::Side> side);

// Whether a list shows `version`: stable ones always, the others with Betas::shown.
bool shows_loader_version(Betas betas, const net::LoaderVersion& version);

// The versions a player can choose from, in the service's order: those shows_loader_version()
// lets through, or all of them when the list has no stable version (a loader without a stable
// release is still installable).
std::vector<std::string> offered_loader_versions(const std::vector<net::LoaderVersion>& versions,
                                                 Betas betas);

// The loader version an update takes when none is chosen: the first that offered_loader_versions()
// offers without betas (the newest stable one), or `installed` itself when the list names it
// before that one: a newer beta that was chosen is not taken back. Fails on an empty list.
Result<std::string> update_target(const std::vector<net::LoaderVersion>& versions,
                                  std::string_view installed);

// get_minecraft_information() of `generation`, then choose_minecraft_version().
Result<ChosenVersion> get_minecraft_version(std::string_view typed, net::Generation generation,
                                            net::meta::Side side);

// "fabric" / "quilt", compared without regard to ASCII case.
Result<net::LoaderType> parse_loader_type(std::string_view text);

// The loader version that `asked` names: "latest" takes the first entry in the service's order;
// any other text the first entry with exactly that version.
Result<net::LoaderVersion> get_loader_version(std::string_view asked,
                                              const std::vector<net::LoaderVersion>& versions);

// "client" / "server".
std::string_view side_name(net::meta::Side side);

}  // namespace pellaro::ui

#pragma once
// The version options of a matched command line turned into concrete records, through the
// selection that every front end shares (ui/version_selection.hpp). Every call makes its requests
// again, one after the other, on the calling thread; nothing is cached.

#include <string_view>
#include <vector>

#include "errors.hpp"
#include "ui/cli/matches.hpp"
#include "ui/version_selection.hpp"

namespace pellaro::cli {

using ui::ChosenVersion;
using ui::get_minecraft_information;
using ui::MinecraftInformation;
using ui::side_name;

// The game version named exactly by "minecraft-version" of the generation "gen", with its
// mapping for `side`; fails when it is mapped only for the other side or not supported.
Result<ChosenVersion> get_minecraft_version(const Matches& matches, net::meta::Side side);

// "loader-type", compared without regard to ASCII case.
Result<net::LoaderType> get_loader_type(const Matches& matches);

// "loader-version": "latest" takes the first entry in the service's order; any other text the
// first entry with exactly that version.
Result<net::LoaderVersion> get_loader_version(const Matches& matches,
                                              const std::vector<net::LoaderVersion>& versions);

}  // namespace pellaro::cli

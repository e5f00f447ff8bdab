/*
 * Builds the text of the listing commands from version data fetched over the network. Each
 * function reads its options, queries the services, filters the entries and returns one finished
 * string, so a failure along the way leaves no partial output. Versions keep the order in which
 * they were received.
 */
#include "ui/cli/listings.hpp"

#include "net/meta.hpp"
#include "ui/cli/version_selection.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

// With both flags set every version passes, even one whose type none of the other tests
// recognises. With only snapshots set, releases and entries of type "snapshot" pass; historical
// ones need their own flag.
bool wanted_game_version(const net::MinecraftVersion& version, bool snapshots, bool historical) {
    return (snapshots && historical) || version.type == "release" ||
           (snapshots && version.type == "snapshot") || (historical && version.is_historical());
}

}  // namespace

Result<std::string> list_intermediary_generations() {
    TRY_ASSIGN(auto generations, net::fetch_intermediary_generations());
    return "Latest Generation: " + std::to_string(generations.latest) + "\n" +
           "Stable Generation: " + std::to_string(generations.stable) + "\n";
}

Result<std::string> list_loader_versions(const Matches& matches) {
    // The generation is read before the first query because the query depends on it; a malformed
    // one therefore fails without network traffic.
    TRY_ASSIGN(auto generation, read_generation(matches));
    TRY_ASSIGN(auto all_versions, net::fetch_loader_versions(generation));
    TRY_ASSIGN(auto type, get_loader_type(matches));
    bool show_betas = matches.flag("show-betas");
    const std::vector<net::LoaderVersion>& versions = all_versions[type];

    std::string list;
    for (const net::LoaderVersion& version : versions) {
        if (show_betas || version.is_stable()) {
            list += util::printable(version.version) + " ";
        }
    }
    // Latest is the first entry of the unfiltered list. Given "2.0-beta" then "1.9" without
    // show-betas, the heading names "2.0-beta" while the list holds only "1.9". An empty list
    // gives the placeholder, as front() on it would be undefined.
    std::string latest = versions.empty() ? std::string("<not available>")
                                          : util::printable(versions.front().version);
    std::string name(net::loader_display_name(type));
    return "Latest " + name + " Loader version: " + latest + "\n" + "Available " + name +
           " Loader versions:\n" + list + "\n";
}

Result<std::string> list_game_versions(const Matches& matches) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    bool snapshots = matches.flag("show-snapshots");
    bool historical = matches.flag("show-historical");
    TRY_ASSIGN(auto information, get_minecraft_information(generation));

    std::string list;
    for (const net::MinecraftVersion& version : information.versions) {
        if (wanted_game_version(version, snapshots, historical)) {
            list += util::printable(version.id) + " ";
        }
    }
    return "Available Minecraft versions:\n\n" + list + "\n";
}

}  // namespace pellaro::cli

#include "ui/cli/listings.hpp"

#include "net/meta.hpp"
#include "ui/cli/version_selection.hpp"
#include "ui/version_selection.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {

Result<std::string> list_intermediary_generations() {
    TRY_ASSIGN(auto generations, net::fetch_intermediary_generations());
    return "Latest Generation: " + std::to_string(generations.latest) + "\n" +
           "Stable Generation: " + std::to_string(generations.stable) + "\n";
}

Result<std::string> list_loader_versions(const Matches& matches) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    TRY_ASSIGN(auto all_versions, net::fetch_loader_versions(generation));
    TRY_ASSIGN(auto type, get_loader_type(matches));
    const ui::Betas betas = matches.flag("show-betas") ? ui::Betas::shown : ui::Betas::hidden;
    const std::vector<net::LoaderVersion>& versions = all_versions[type];

    std::string list;
    for (const net::LoaderVersion& version : versions) {
        if (ui::shows_loader_version(betas, version)) {
            list += util::printable(version.version) + " ";
        }
    }
    std::string latest = versions.empty() ? std::string("<not available>")
                                          : util::printable(versions.front().version);
    std::string name(net::loader_display_name(type));
    return "Latest " + name + " Loader version: " + latest + "\n" + "Available " + name +
           " Loader versions:\n" + list + "\n";
}

Result<std::string> list_game_versions(const Matches& matches) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    const ui::GameVersionFilter filter{matches.flag("show-snapshots"),
                                       matches.flag("show-historical")};
    TRY_ASSIGN(auto information, ui::get_minecraft_information(generation));

    std::string list;
    for (const std::string& id : ui::game_version_ids(information, filter, std::nullopt)) {
        list += util::printable(id) + " ";
    }
    return "Available Minecraft versions:\n\n" + list + "\n";
}

}  // namespace pellaro::cli

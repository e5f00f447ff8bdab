/*
 * Reads option texts from the matched command line and leaves parsing and choosing to the shared
 * ui functions; a step that fails ends the call with its error.
 */
#include "ui/cli/version_selection.hpp"

#include "ui/cli/option_ids.hpp"

namespace pellaro::cli {

Result<ChosenVersion> get_minecraft_version(const Matches& matches, net::meta::Side side) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    // The generation has to be read first: it decides which information the typed version is
    // looked up in.
    TRY_ASSIGN(auto information, get_minecraft_information(generation));
    TRY_ASSIGN(auto typed, read_text(matches, option::minecraft_version));
    return ui::choose_minecraft_version(information, typed, side);
}

Result<net::LoaderType> get_loader_type(const Matches& matches) {
    TRY_ASSIGN(auto text, read_text(matches, option::loader_type));
    return ui::parse_loader_type(text);
}

Result<net::LoaderVersion> get_loader_version(const Matches& matches,
                                              const std::vector<net::LoaderVersion>& versions) {
    TRY_ASSIGN(auto asked, read_text(matches, option::loader_version));
    return ui::choose_loader_version(asked, versions);
}

}  // namespace pellaro::cli

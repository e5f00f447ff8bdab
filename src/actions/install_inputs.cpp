/*
 * Gathers the four values an install message can mention, turning the loader type into its display
 * name and the path into text, and leaves wording and substitution to the catalogue.
 */
#include "actions/install_inputs.hpp"

#include "i18n/i18n.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions {

std::string install_message(std::string_view key, const InstallInputs& inputs,
                            const std::filesystem::path& dir) {
    return i18n::translate(key, {{"version", inputs.game_version.id},
                                 {"loader", std::string(net::loader_display_name(inputs.loader))},
                                 {"loader_version", inputs.loader_version.version},
                                 {"destination", util::path_text(dir)}});
}

}  // namespace pellaro::actions

/*
 * Turns the loader type option into a net::LoaderType; an error from reading or parsing goes to
 * the caller.
 */
#include "ui/cli/version_selection.hpp"

#include "ui/cli/option_ids.hpp"
#include "ui/version_selection.hpp"

namespace pellaro::cli {

Result<net::LoaderType> get_loader_type(const Matches& matches) {
    TRY_ASSIGN(auto text, read_text(matches, option::loader_type));
    return ui::parse_loader_type(text);
}

}  // namespace pellaro::cli

#pragma once
// The loader type of a matched command line, through the selection that every front end shares
// (ui/version_selection.hpp).

#include "errors.hpp"
#include "net/meta.hpp"
#include "ui/cli/matches.hpp"

namespace pellaro::cli {

// "loader-type", compared without regard to ASCII case.
Result<net::LoaderType> get_loader_type(const Matches& matches);

}  // namespace pellaro::cli

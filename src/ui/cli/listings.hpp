#pragma once
// The three listing commands. Each answers the exact text to print on standard output, or the
// error of the first query that failed (then nothing is printed). The services' versions appear
// as util::printable shows them, so that they cannot drive the terminal or forge lines. Run on the
// front-end thread.

#include <string>

#include "errors.hpp"
#include "ui/cli/matches.hpp"

namespace pellaro::cli {

// "Latest Generation: N" and "Stable Generation: N", one line each.
Result<std::string> list_intermediary_generations();

// With the matches of "loader-versions": the latest loader line, the available loaders line and
// the versions (stable ones unless "show-betas"), each followed by a space.
Result<std::string> list_loader_versions(const Matches& matches);

// With the matches of "game-versions": the heading and the supported versions that the
// "show-snapshots" / "show-historical" flags let through, each followed by a space.
Result<std::string> list_game_versions(const Matches& matches);

}  // namespace pellaro::cli

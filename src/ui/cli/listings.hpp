#pragma once
// The three listing commands. Each answers the exact text to print on standard output, or the
// error of the first query that failed (then nothing is printed). The services' versions appear
// as util::printable shows them, so that they cannot drive the terminal or forge lines. Run on the
// front-end thread.

#include <string>

#include "errors.hpp"
#include "ui/cli/json_output.hpp"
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

// The same answers for scripts (--json), each an array of objects (see the README's "Scripts and
// panels"): the entries that the text shows, with what the text leaves out.

// The latest generation, then the stable one when it differs: "generation", "latest", "stable".
Result<JsonDocument> intermediary_generations_json();

// The latest loader version and the others the text lists: "version", "stable", "latest",
// "loader_type", "maven", "generation" (as given with "gen", else null).
Result<JsonDocument> loader_versions_json(const Matches& matches);

// The versions the text lists: "id", "type", "release_time", "historical", "sides" (those with a
// mapping, "client" and/or "server"), "generation" (as given with "gen", else null).
Result<JsonDocument> game_versions_json(const Matches& matches);

}  // namespace pellaro::cli

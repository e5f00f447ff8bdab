#pragma once
// The "update" command: brings the installs of this program in a folder to a newer loader, and
// tells what it did as text for a person or as a JSON object for scripts. Runs on the front-end
// thread; the update itself runs on the install task's worker with its progress on the bar.

#include <nlohmann/json.hpp>
#include <string>

#include "errors.hpp"
#include "ui/cli/matches.hpp"
#include "ui/update.hpp"

namespace pellaro::cli {

// With the matches of "update": updates the installs in its "dir" to its "loader-version" (absent:
// the newest stable one), with the progress on standard error.
Result<ui::FolderUpdate> run_update(const Matches& matches);

// One line per install ("Updated launcher version <id>: Fabric 0.16.4 -> 0.16.5", "Up to date
// server <folder>: Fabric 0.16.5"), with the profiles switched and the files removed below it,
// then "Nothing to do in <dir>: ..." when no install needed an update. Every text from the folder
// or a service escaped by util::printable.
std::string update_text(const ui::FolderUpdate& update);

// The same as one JSON object, keys always present and in this order:
//   "dir": text; "nothing_to_do": boolean;
//   "installs": [{"kind" ("client"|"mmc"|"server"), "place" (the version id or the folder),
//                 "game_version", "loader_type" ("fabric"|"quilt"), "generation" (number|null),
//                 "plix", "from" (the installed loader version), "to", "updated" (boolean),
//                 "profiles": [the registry keys switched], "install": the install's document as
//                 "--json" of an install gives it, or null when not updated,
//                 "removed": [paths relative to the install's folder]}].
nlohmann::ordered_json update_json(const ui::FolderUpdate& update);

}  // namespace pellaro::cli

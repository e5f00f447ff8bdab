#pragma once
// The "remove" command: what this program installed in a folder, listed, or with "--yes"
// removed; as text for a person and as a JSON object for scripts. Runs on the front-end thread.

#include <nlohmann/json.hpp>
#include <string>

#include "errors.hpp"
#include "ui/cli/matches.hpp"
#include "ui/remove.hpp"

namespace pellaro::cli {

// With the matches of "remove": what its "dir" holds of this program's, removed when "yes" is
// given; fails as ui::remove_installs() does.
Result<ui::FolderRemoval> read_removal(const Matches& matches);

// With the matches of "remove": removal_text() of read_removal().
Result<std::string> show_removal(const Matches& matches);

// One block per kind found, every text from the folder escaped by util::printable, and a closing
// line that says whether anything was removed.
std::string removal_text(const ui::FolderRemoval& removal);

// The same as one JSON object, keys always present and in this order, paths relative to "dir"
// with "/" between their parts:
//   "dir": text; "removed": boolean (false: a listing only); "nothing_to_remove": boolean;
//   "launcher": null or {"registry": text|null, "profiles": [{"key", "name"}],
//       "versions": [path], "kept_profiles": [{"key", "name", "last_version_id",
//       "reason" ("moved"|"users_own")}], "kept_versions": [{"path", "started_by": [name]}]};
//   "server": null or {"files": [path], "folders": [path], "skipped": [{"path", "reason"}]};
//   "instances": [folder]: instances of this program, never removed.
nlohmann::ordered_json removal_json(const ui::FolderRemoval& removal);

}  // namespace pellaro::cli

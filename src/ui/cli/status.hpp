#pragma once
// The "status" command: what this program installed in a folder, as text for a person and as a
// JSON object for scripts. Runs on the front-end thread.

#include <nlohmann/json.hpp>
#include <string>

#include "errors.hpp"
#include "ui/cli/matches.hpp"
#include "ui/status.hpp"

namespace pellaro::cli {

// With the matches of "status": what this program installed in its "dir", or the error when
// that is not a folder that can be read.
Result<ui::FolderStatus> read_status(const Matches& matches);

// With the matches of "status": the text that status_text() gives for its "dir", or the error
// when that is not a folder that can be read.
Result<std::string> show_status(const Matches& matches);

// One block per install found, every text from the folder or a service escaped by
// util::printable; "Nothing installed by Pellaro Installer in <dir>" when there is none.
std::string status_text(const ui::FolderStatus& status);

// The same as one JSON object, keys always present and in this order (null where a value is
// absent):
//   "dir": text; "nothing_installed": boolean;
//   "launcher": null or {"registry": text|null, "registry_error": text|null,
//       "versions": [{"id", "game_version", "intermediary_version", "loader" ("fabric"|"quilt"),
//                     "loader_version", "generation" (number|null), "vanilla_id",
//                     "vanilla_present", "plix", "plix_jar_present", "profiles": [PROFILE],
//                     "update": UPDATE}],
//       "moved_profiles": [PROFILE]};
//   "instances": [{"folder", "name", "game_version", "intermediary_version", "loader",
//                  "loader_version", "generation" (number|null), "plix_version" (text|null),
//                  "update": UPDATE}];
//   "server": null or {"launch_jar", "game_version", "loader", "loader_version",
//       "intermediary_version", "generation" (always null: a server folder records none), "plix",
//       "server_jar_present", "libraries": [{"path", "state" ("present"|"missing"|
//       "wrong_size"|"wrong_sha1"|"outside"), "detail"}], "library_check_error": text|null,
//       "update": UPDATE}.
//   PROFILE: {"key", "name", "last_version_id", "game_dir" (text|null)}.
//   UPDATE: {"state" ("up_to_date"|"available"|"unlisted"|"failed"), "newest" (text|null),
//            "error" (text|null)}.
// Texts that are not UTF-8 have their ill-formed bytes replaced, so the object always dumps.
nlohmann::ordered_json status_json(const ui::FolderStatus& status);

}  // namespace pellaro::cli

#pragma once
// What a removal takes away from a folder, of every kind this program installs there: the
// launcher folder's installs and the server folder's. Instances are not removed: an instance
// folder is wholly the program's output, but the player's worlds and settings live inside it, so
// they are only named, for the user to delete. Runs on the calling thread.

#include <filesystem>
#include <optional>
#include <vector>

#include "actions/client/remove.hpp"
#include "actions/server/remove.hpp"
#include "errors.hpp"

namespace pellaro::ui {

enum class Confirmed { yes, no };

struct FolderRemoval {
    std::filesystem::path dir;            // as given
    Confirmed confirmed = Confirmed::no;  // yes: the lists say what was removed
    std::optional<actions::client::LauncherRemoval> launcher;  // when it is a launcher folder
    std::optional<actions::server::ServerRemoval> server;      // when a launch jar of ours is there
    std::vector<std::filesystem::path> instances;              // instances of ours, left alone

    // Whether there is nothing to remove.
    bool nothing_to_remove() const;
};

// With Confirmed::no, what would be removed from `dir`, changing nothing; with Confirmed::yes,
// the same removed, and what was. Every check (the folder, the registry, the listing of the
// versions) runs before anything is removed. Fails when `dir` is not a folder that can be read,
// the registry cannot be read, or a removal fails (what was removed before it stays removed; a
// second run finishes the rest).
Result<FolderRemoval> remove_installs(const std::filesystem::path& dir,
                                      actions::server::RemoveServerJar server_jar,
                                      Confirmed confirmed);

}  // namespace pellaro::ui

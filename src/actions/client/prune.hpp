#pragma once
// Taking away a loader version folder that an update has left behind. Synchronous; the caller
// holds no registry lock (the folder is looked at after the registry was switched).

#include <filesystem>
#include <string>

#include "errors.hpp"

namespace pellaro::actions::client {

// Removes versions/<id> of the launcher folder `dir` when inspect() tells that this program made
// it and no registry entry starts it any more. Answers whether it was removed: a folder still
// named by an entry, one of another program, or a registry that cannot be read keeps it. Fails
// with the system's error when the removal fails.
Result<bool> remove_unused_version(const std::filesystem::path& dir, const std::string& id);

}  // namespace pellaro::actions::client

#pragma once
// Taking away the libraries that an update of a server no longer names. Synchronous.

#include <filesystem>
#include <string>
#include <vector>

#include "actions/server/inspect.hpp"

namespace pellaro::actions::server {

// Removes from the server folder `dir` each library that `before` names and `after` does not:
// only below "libraries/", only a regular file, and never through a link on the way. Answers the
// paths removed ("libraries/…", as ServerLibrary::path); a file that cannot be removed stays and
// is left out (it harms nothing: no launch jar names it).
std::vector<std::string> remove_unnamed_libraries(const std::filesystem::path& dir,
                                                  const ServerInstall& before,
                                                  const ServerInstall& after);

}  // namespace pellaro::actions::server

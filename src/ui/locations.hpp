#pragma once
// Default directories of the install commands, computed each time the command tree is built so
// that the help shows the real paths. The fallbacks never fail. Safe from any thread.

#include <string>

namespace pellaro::ui {

// The official launcher's data directory (~/.minecraft on Linux, ~/Library/Application
// Support/minecraft on macOS, %APPDATA%\.minecraft on Windows); without a home directory the
// current directory; without that "/". A path that is not valid UTF-8 gives "/".
std::string dot_minecraft_location();

// The current directory; if it cannot be determined (it was removed), the home directory; without
// that "/". A path that is not valid UTF-8 gives "/".
std::string current_location();

// The directory current_location() would give joined with "server".
std::string server_location();

}  // namespace pellaro::ui

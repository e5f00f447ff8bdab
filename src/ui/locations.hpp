#pragma once
// Default directories of the install commands, computed each time the command tree is built so
// that the help shows the real paths. The fallbacks never fail. Safe from any thread.

#include <filesystem>
#include <optional>
#include <string>

namespace pellaro::ui {

// The official launcher's data directory (~/.minecraft on Linux, or the Flatpak launcher's
// ~/.var/app/com.mojang.Minecraft/.minecraft when only that one exists; ~/Library/Application
// Support/minecraft on macOS, %APPDATA%\.minecraft on Windows); without a home directory the
// current directory; without that "/". A path that is not valid UTF-8 gives "/".
std::string dot_minecraft_location();

// The current directory; if it cannot be determined (it was removed), the home directory; without
// that "/". A path that is not valid UTF-8 gives "/".
std::string current_location();

// The directory current_location() would give joined with "server".
std::string server_location();

// The default folder of each kind of install in the installer window.
struct DefaultFolders {
    std::string client;  // the official launcher's folder
    std::string mmc;     // where an instance (zip or folder) is written
    std::string server;  // the server's folder
};

// The window's defaults: dot_minecraft_location() for the launcher; the desktop (without one,
// current_location()) for an instance; "Pellaro Server" inside that folder for a server.
DefaultFolders window_folders();
DefaultFolders window_folders(const std::optional<std::filesystem::path>& desktop);

}  // namespace pellaro::ui

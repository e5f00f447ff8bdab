#pragma once
// The parts of platform_dirs that differ between Unix systems, given the system's flavour.
// Safe from any thread.

#include <filesystem>

#include "util/posix_flavour.hpp"

namespace pellaro::ui::platform {

// The official launcher's data directory for a user whose home directory is `home`: under
// "Library/Application Support" on macOS; elsewhere the hidden folder ".minecraft" in the home
// directory, unless nothing is there and the Flatpak build's folder
// (".var/app/com.mojang.Minecraft/.minecraft") is: then that one. Only that choice looks at the
// file system; anything there but "nothing" (a file, a link, no permission to look) keeps
// ".minecraft".
std::filesystem::path launcher_data_directory_under(const std::filesystem::path& home,
                                                    util::PosixFlavour flavour);

}  // namespace pellaro::ui::platform

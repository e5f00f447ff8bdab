#pragma once
// The parts of platform_dirs that differ between Unix systems, given the system's flavour.
// Pure functions; safe from any thread.

#include <filesystem>

#include "util/posix_flavour.hpp"

namespace pellaro::ui::platform {

// The official launcher's data directory for a user whose home directory is `home`: under
// "Library/Application Support" on macOS, a hidden folder in the home directory elsewhere.
std::filesystem::path launcher_data_directory_under(const std::filesystem::path& home,
                                                    util::PosixFlavour flavour);

}  // namespace pellaro::ui::platform

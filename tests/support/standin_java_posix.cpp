/*
 * Writes a shell script that creates the marker, and makes it executable.
 */
#include "support/standin_java.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing {

std::filesystem::path install_standin_java(const std::filesystem::path& dir) {
    const std::filesystem::path java = dir / "java";
    write_file(java, "#!/bin/sh\n: > " + std::string(k_java_marker) + "\n");
    // Sets mode 0700; without the execute bit the script could not be started.
    std::filesystem::permissions(java, std::filesystem::perms::owner_all);
    return java;
}

}  // namespace pellaro::testing

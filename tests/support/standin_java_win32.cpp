/*
 * Copies the prebuilt program in as java.exe, replacing one already there, so it can be installed
 * repeatedly into one directory.
 */
#include "support/standin_java.hpp"

namespace pellaro::testing {

std::filesystem::path install_standin_java(const std::filesystem::path& dir) {
    std::filesystem::create_directories(dir);
    const std::filesystem::path java = dir / "java.exe";
    std::filesystem::copy_file(PELLARO_TEST_STANDIN_JAVA, java,
                               std::filesystem::copy_options::overwrite_existing);
    return java;
}

}  // namespace pellaro::testing

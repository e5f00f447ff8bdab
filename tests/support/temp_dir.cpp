/*
 * Makes and removes a test's own directory, and reads, writes and lists the files in it. The
 * listing and the written paths come out the same on every system, so tests can compare them
 * directly.
 */
#include "support/temp_dir.hpp"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "util/files.hpp"

namespace pellaro::testing {

// A random name that nobody holds yet: create_directory fails for a taken one, as mkdtemp does,
// on every system.
TempDir::TempDir() {
    static constexpr char k_letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    // Both bounds are included and sizeof counts the closing NUL: 36 characters give 37, so the
    // last index is 35.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof k_letters - 2);
    const auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "pellaro-test-";
        for (int i = 0; i < 8; ++i) {
            name += k_letters[pick(random)];
        }
        if (std::filesystem::create_directory(base / name)) {
            m_path = base / name;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    util::remove_tree(m_path);
}

std::string read_file(const std::filesystem::path& file) {
    // A file that cannot be opened gives an empty string, not an exception.
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_file(const std::filesystem::path& file, std::string_view contents) {
    // A bare file name has an empty parent, which create_directories would refuse.
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::vector<std::string> tree(const std::filesystem::path& root) {
    std::vector<std::string> found;
    if (!std::filesystem::exists(root)) {
        return found;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // generic_string writes "/" on Windows too.
        found.push_back(std::filesystem::relative(entry.path(), root).generic_string() +
                        (entry.is_directory() ? "/" : ""));
    }
    // Directory iteration has no fixed order.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace pellaro::testing

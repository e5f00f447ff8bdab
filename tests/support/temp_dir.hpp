#pragma once
// A fresh directory under the system temp dir, removed with everything in it on destruction.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pellaro::testing {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return m_path / relative;
    }

  private:
    std::filesystem::path m_path;
};

// Whole-file helpers for assertions and fixtures.
std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view contents);

// Every path below `root` as "relative/path" (a directory with a "/" after it), sorted; nothing
// when `root` does not exist.
std::vector<std::string> tree(const std::filesystem::path& root);

}  // namespace pellaro::testing

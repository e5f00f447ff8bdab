#pragma once
// Reading an instance back for assertions: the entries of a zip archive (via libzip) or the files
// of a folder, with their contents.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"

namespace pellaro::testing {

using ZipEntry = ZipEntryInfo;

inline std::vector<ZipEntry> read_zip_entries(const std::filesystem::path& file) {
    return read_zip(file);
}

// Every file below `root` (relative "/"-separated name → contents); directories end with "/".
inline std::map<std::string, std::string> read_folder(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = item.path().lexically_relative(root).generic_string();
        if (item.is_directory()) {
            files[name + "/"] = "";
        } else {
            files[name] = read_file(item.path());
        }
    }
    return files;
}

}  // namespace pellaro::testing

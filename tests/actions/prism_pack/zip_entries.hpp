#pragma once
// Reading an instance back for assertions: the entries of a zip archive (via libzip) or the files
// of a folder, with their contents.

#include <gtest/gtest.h>
#include <zip.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace pellaro::testing {

struct ZipEntry {
    std::string name;
    std::string contents;
    std::uint16_t method = 0;
    std::time_t mtime = 0;
};

inline std::vector<ZipEntry> read_zip_entries(const std::filesystem::path& file) {
    int code = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        ADD_FAILURE() << "cannot open " << file << ": libzip error " << code;
        return {};
    }
    std::vector<ZipEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat);
        ZipEntry entry{stat.name, std::string(stat.size, '\0'), stat.comp_method, stat.mtime};
        zip_file_t* reader = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (reader == nullptr) {
            ADD_FAILURE() << "cannot read " << entry.name;
        } else {
            EXPECT_EQ(zip_fread(reader, entry.contents.data(), stat.size),
                      static_cast<zip_int64_t>(stat.size));
            zip_fclose(reader);
        }
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    return entries;
}

// 1980-01-01 00:00:00 in local time, as libzip reports a zip's earliest date.
inline std::time_t dos_epoch() {
    std::tm tm{};
    tm.tm_year = 80;
    tm.tm_mday = 1;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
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

/*
 * Builds zips from lists of inputs and reads zips back into plain structs that tests can compare.
 * write_zip() takes ZipInput values; read_zip() opens a file, lets read_zip_archive() copy each
 * entry out, and closes it again. The results hold their own strings, so they outlive the archive.
 * Failures are recorded through gtest, and a reader that cannot open its archive or entry returns
 * an empty value.
 */
#pragma once
// Test helpers: write small zips and read every entry of one back with libzip.

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "util/utf8.hpp"

namespace pellaro::testing {

struct ZipEntryInfo {
    std::string name;
    std::string data;  // uncompressed
    std::string raw;   // as stored
    std::uint16_t method = 0;
    std::time_t mtime = 0;
    std::uint8_t opsys = 0;
    std::uint32_t attributes = 0;
};

struct ZipInput {
    std::string name;
    std::string data;
    std::int32_t method = ZIP_CM_DEFLATE;
};

// The flags choose the form of the bytes: 0 gives them uncompressed, ZIP_FL_COMPRESSED as they are
// stored.
inline std::string read_whole_entry(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    zip_file_t* file = zip_fopen_index(archive, index, flags);
    EXPECT_NE(file, nullptr) << zip_strerror(archive);
    // EXPECT_NE only records the failure and carries on, so the null handle needs its own way out.
    // ASSERT_NE would not compile in a function that returns a value.
    if (file == nullptr) {
        return {};
    }
    std::string data;
    char buffer[4096];
    for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) {
        data.append(buffer, static_cast<std::size_t>(n));
    }
    zip_fclose(file);
    return data;
}

// Leaves the archive open: closing it is up to the caller. Entries keep their order in the
// archive.
inline std::vector<ZipEntryInfo> read_zip_archive(zip_t* archive) {
    std::vector<ZipEntryInfo> entries;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_stat_index(archive, index, 0, &stat);
        ZipEntryInfo entry;
        // The raw flag returns the name's bytes as stored, with no conversion by libzip.
        entry.name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
        entry.data = read_whole_entry(archive, index, 0);
        entry.raw = read_whole_entry(archive, index, ZIP_FL_COMPRESSED);
        entry.method = stat.comp_method;
        entry.mtime = stat.mtime;
        zip_file_get_external_attributes(archive, index, 0, &entry.opsys, &entry.attributes);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// 1980-01-01 00:00:00 in local time, as libzip reports a zip's earliest date.
inline std::time_t dos_epoch() {
    std::tm tm{};
    // tm_year counts from 1900, and tm_mon stays 0 for January.
    tm.tm_year = 80;
    tm.tm_mday = 1;
    // Negative lets mktime work out whether daylight saving time applies.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

inline std::vector<ZipEntryInfo> read_zip(const std::filesystem::path& path) {
    int error = 0;
    // ZIP_CHECKCONS adds consistency checks, so an archive whose headers disagree fails to open.
    zip_t* archive = zip_open(util::path_bytes(path).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(archive, nullptr) << "cannot open " << path << ": error " << error;
    if (archive == nullptr) {
        return {};
    }
    auto entries = read_zip_archive(archive);
    // Closes without writing anything back.
    zip_discard(archive);
    return entries;
}

inline std::vector<std::string> entry_names(const std::vector<ZipEntryInfo>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) {
        names.push_back(entry.name);
    }
    return names;
}

// Returns the first match, or null when there is none. The pointer leads into the caller's vector,
// so it must not outlive that vector or a change to its size.
inline const ZipEntryInfo* find_entry(const std::vector<ZipEntryInfo>& entries,
                                      const std::string& name) {
    for (const auto& entry : entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

inline void write_zip(const std::filesystem::path& path, const std::vector<ZipInput>& inputs) {
    int error = 0;
    zip_t* archive = zip_open(util::path_bytes(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& input : inputs) {
        // The 0 leaves the bytes owned by the input. libzip does not copy them and reads them only
        // in zip_close(), so the inputs must live until then.
        zip_source_t* source = zip_source_buffer(archive, input.data.data(), input.data.size(), 0);
        zip_int64_t index = zip_file_add(archive, input.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        // A name given twice fails here, because zip_file_add() is not told to overwrite.
        ASSERT_GE(index, 0) << zip_strerror(archive);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), input.method, 0);
    }
    // The file is written here; until then the entries are only queued.
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// The local broken-down time of an entry's modification time (libzip reads DOS times as local).
// Tests read zips on one thread: the C library's shared result is safe there on every system.
inline std::tm local_time(std::time_t time) {
    return *std::localtime(&time);
}

}  // namespace pellaro::testing

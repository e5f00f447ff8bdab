#pragma once
// Checks a downloaded file against the size and SHA-1 digest its publisher recorded.
// Stateless; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "errors.hpp"

namespace pellaro::actions::server {

// What a publisher recorded about a file; an absent value is not checked.
struct FileRecord {
    std::optional<std::uint64_t> size;
    std::optional<std::string> sha1;  // lower-case hexadecimal, compared exactly
};

// The lower-case hexadecimal SHA-1 digest of the file's bytes, or the I/O error.
Result<std::string> sha1_hex(const std::filesystem::path& file);

// Succeeds when `file` matches `record`. On a mismatch deletes `file` and fails with a text that
// names the file, the recorded and the actual value.
Status check_download(const std::filesystem::path& file, const FileRecord& record);

}  // namespace pellaro::actions::server

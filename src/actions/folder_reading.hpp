#pragma once
// Reading what an earlier run left in a user's folder, where anything may have been put since:
// files of any size, links, hostile JSON. Nothing here follows a link or changes a file.
// Stateless; safe from any thread.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "errors.hpp"

namespace pellaro::actions {

// The largest JSON file the program reads back from a folder of the user's; what it writes is far
// smaller.
inline constexpr std::size_t k_max_folder_json_bytes = 16 * 1024 * 1024;

// The start of the maven coordinate of the project's intermediary library, which every profile,
// patch and launch jar this program writes names.
inline constexpr std::string_view k_intermediary_prefix = "net.pellaromc:verdane-intermediary:";

// The string under `key` of `object`; nothing when `object` is no object or the value no string.
std::optional<std::string> string_at(const nlohmann::ordered_json& object, std::string_view key);

// Whether `path` itself (not what a link there points at) is a regular file / a folder.
bool is_plain_file(const std::filesystem::path& path);
bool is_plain_folder(const std::filesystem::path& path);

// Succeeds when `dir` is a folder (through links, as the user named it); fails with the system's
// error, or "<dir> is not a folder".
Status check_folder(const std::filesystem::path& dir);

// The JSON document in the regular file `file` (not a link), parsed strictly (one document, no
// duplicated key, bounded depth) keeping key order. Fails with "<file>: <why>" when it is a link
// or no regular file, larger than `max_bytes`, unreadable or not such a document.
Result<nlohmann::ordered_json> read_json_file(const std::filesystem::path& file,
                                              std::size_t max_bytes = k_max_folder_json_bytes);

}  // namespace pellaro::actions

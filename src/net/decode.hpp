#pragma once
// Strict decoding of JSON trees into the records of records.hpp:
// required keys, JSON types and integer ranges are checked, unknown keys are ignored, and one bad
// element fails the whole document. Errors say what was wrong and where (a JSON path such as
// "[2].separator"). Thread-safe.

#include <chrono>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "net/records.hpp"

namespace pellaro::net {
namespace json_decode {

// Thrown inside decoding only; decode_json() turns it into an InstallerError.
class DecodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using Json = nlohmann::ordered_json;

// Each read() fills `out` from `value` found at `path`, or throws DecodeError.
void read(const Json& value, std::string& out, const std::string& path);
void read(const Json& value, bool& out, const std::string& path);
void read(const Json& value, std::int32_t& out, const std::string& path);
void read(const Json& value, std::uint32_t& out, const std::string& path);
void read(const Json& value, std::uint64_t& out, const std::string& path);
void read(const Json& value, Json& out, const std::string& path);
void read(const Json& value, std::chrono::sys_time<std::chrono::nanoseconds>& out,
          const std::string& path);

void read(const Json& value, LoaderVersion& out, const std::string& path);
void read(const Json& value, IntermediaryVersion& out, const std::string& path);
void read(const Json& value, IntermediaryGenerations& out, const std::string& path);
void read(const Json& value, ProfileJsonLibrary& out, const std::string& path);
void read(const Json& value, LibraryChecks& out, const std::string& path);
void read(const Json& value, LatestVersions& out, const std::string& path);
void read(const Json& value, MinecraftVersion& out, const std::string& path);
void read(const Json& value, VersionManifest& out, const std::string& path);
void read(const Json& value, VersionDownload& out, const std::string& path);
void read(const Json& value, VersionDownloads& out, const std::string& path);
void read(const Json& value, VersionDetails& out, const std::string& path);
void read(const Json& value, MavenVersion& out, const std::string& path);

// JSON null reads as nothing.
template <typename T>
void read(const Json& value, std::optional<T>& out, const std::string& path) {
    if (value.is_null()) {
        out.reset();
        return;
    }
    T inner{};
    read(value, inner, path);
    out = std::move(inner);
}

std::string element_path(const std::string& path, std::size_t index);
[[noreturn]] void wrong_type(const Json& value, std::string_view expected, const std::string& path);

template <typename T>
void read(const Json& value, std::vector<T>& out, const std::string& path) {
    if (!value.is_array()) {
        wrong_type(value, "an array", path);
    }
    out.clear();
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        T element{};
        read(value[i], element, element_path(path, i));
        out.push_back(std::move(element));
    }
}

}  // namespace json_decode

// `tree` decoded as T; a failure is a decode error naming `url`.
template <typename T>
Result<T> decode_json(const nlohmann::ordered_json& tree, std::string_view url) {
    T value{};
    try {
        json_decode::read(tree, value, "");
    } catch (const json_decode::DecodeError& e) {
        return fail(InstallerError::http("decode", url, e.what()));
    }
    return value;
}

// `tree`, a part of a document fetched earlier, decoded as T; a failure is a decode error that
// begins with `subject` (what the part describes) instead of a URL.
template <typename T>
Result<T> decode_part(const nlohmann::ordered_json& tree, std::string_view subject) {
    T value{};
    try {
        json_decode::read(tree, value, "");
    } catch (const json_decode::DecodeError& e) {
        return fail(std::string(subject) + ": " + e.what());
    }
    return value;
}

}  // namespace pellaro::net

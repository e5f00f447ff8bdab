/*
 * Fills typed records from a parsed JSON tree through one overloaded family, read(). A record's
 * read() first insists on an object, then hands its keys to required() or optional_key(), which
 * call the read() overload for the field's type, so nested records, vectors and optionals recurse
 * by overload choice. The path string grows on the way down, by key_path() and element_path(), and
 * serves only error messages. The first mismatch throws DecodeError and ends the whole walk,
 * leaving `out` partly filled; decode_json() and decode_part() catch it and drop that value.
 */
#include "net/decode.hpp"

#include <limits>

#include "net/json_parse.hpp"
#include "net/rfc3339.hpp"

namespace pellaro::net::json_decode {
namespace {

// The root path is empty, so a first key stands without a dot: "" and "downloads" give
// "downloads", and that with "client" gives "downloads.client".
std::string key_path(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// Describes the offending value for wrong_type(). Numbers reach the default case and are printed
// as they are, so 1.5 in place of an integer reads "found 1.5"; strings, arrays and objects are
// only named, which keeps their contents out of the message.
std::string found(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return "a boolean";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return value.dump();
    }
}

// Must run before any key lookup. find() on a value that is not an object just returns end(), so
// an array would be reported as a missing key, or would pass as an empty record where all the keys
// are optional, as in LibraryChecks.
void require_object(const Json& value, const std::string& path) {
    if (!value.is_object()) {
        wrong_type(value, "an object", path);
    }
}

// Reads the value of `key`, which `object` must have.
template <typename T>
void required(const Json& object, std::string_view key, T& out, const std::string& path) {
    auto it = object.find(key);
    if (it == object.end()) {
        throw DecodeError("missing key \"" + std::string(key) + "\" at " +
                          describe_json_path(path));
    }
    // T picks the overload here, so a new field type needs a read() declared before this template,
    // as decode.hpp does for the present ones.
    read(*it, out, key_path(path, key));
}

// Reads the value of `key` when `object` has it; `out` keeps its default otherwise.
template <typename T>
void optional_key(const Json& object, std::string_view key, T& out, const std::string& path) {
    auto it = object.find(key);
    if (it != object.end()) {
        // A key that is present with null still comes here: a std::optional field becomes empty,
        // while a plain string or integer field throws.
        read(*it, out, key_path(path, key));
    }
}

// Checks the number at 64 bits before narrowing it, because get<Int>() converts without a range
// check: 4294967296 read into a std::uint32_t would silently become 0, and here it throws. A
// number with a fraction or exponent, even 3.0, is no integer and fails by type.
template <typename Int>
void read_integer(const Json& value, Int& out, std::string_view type_name,
                  const std::string& path) {
    bool in_range = false;
    // The unsigned test comes first because is_number_integer() is true for unsigned values too,
    // and a number above the int64 maximum would turn negative if read as signed.
    if (value.is_number_unsigned()) {
        auto number = value.get<std::uint64_t>();
        in_range = number <= static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    } else if (value.is_number_integer()) {
        // nlohmann's parser stores a number with a minus sign as signed, so negatives end up here:
        // -1 passes for std::int32_t and fails for std::uint32_t, whose minimum is 0.
        auto number = value.get<std::int64_t>();
        in_range = number >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
                   number <= static_cast<std::int64_t>(std::numeric_limits<Int>::max());
    } else {
        wrong_type(value, "an integer", path);
    }
    if (!in_range) {
        throw DecodeError("expected an integer within the range of " + std::string(type_name) +
                          " at " + describe_json_path(path) + ", found " + value.dump());
    }
    // The range check has passed, so this conversion keeps the value exactly.
    out = value.get<Int>();
}

}  // namespace

// Indexes count from zero: "libraries" and 3 give "libraries[3]", and an element of a root array
// is just "[3]".
std::string element_path(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// Declared [[noreturn]], so the lines after a type check in the callers can rely on the type
// without an else branch.
void wrong_type(const Json& value, std::string_view expected, const std::string& path) {
    throw DecodeError("expected " + std::string(expected) + " at " + describe_json_path(path) +
                      ", found " + found(value));
}

void read(const Json& value, std::string& out, const std::string& path) {
    // get_ref() on another type would throw nlohmann's own exception, which decode_json() does not
    // catch; checking first turns it into a DecodeError that carries the path.
    if (!value.is_string()) {
        wrong_type(value, "a string", path);
    }
    out = value.get_ref<const std::string&>();
}

// Only JSON true and false pass; 0, 1 and "true" are type errors.
void read(const Json& value, bool& out, const std::string& path) {
    if (!value.is_boolean()) {
        wrong_type(value, "a boolean", path);
    }
    out = value.get<bool>();
}

// "i32" here, like "u32" and "u64" below, is only the range's name in the error message; the
// limits come from the type of `out`.
void read(const Json& value, std::int32_t& out, const std::string& path) {
    read_integer(value, out, "i32", path);
}

void read(const Json& value, std::uint32_t& out, const std::string& path) {
    read_integer(value, out, "u32", path);
}

void read(const Json& value, std::uint64_t& out, const std::string& path) {
    read_integer(value, out, "u64", path);
}

// Copies the subtree whatever its type, null included. It cannot raise a decode error, so the path
// goes unused.
void read(const Json& value, Json& out, const std::string&) {
    out = value;
}

void read(const Json& value, std::chrono::sys_time<std::chrono::nanoseconds>& out,
          const std::string& path) {
    if (!value.is_string()) {
        wrong_type(value, "an RFC 3339 date-time string", path);
    }
    auto instant = parse_rfc3339(value.get_ref<const std::string&>());
    // A string that does not parse gets a message of its own, which quotes the text through
    // dump(), whereas a value of another type was reported above by its type.
    if (!instant) {
        throw DecodeError("expected an RFC 3339 date-time at " + describe_json_path(path) +
                          ", found " + value.dump());
    }
    out = *instant;
}

// Keys are checked in the order of these calls, so when several are missing or wrong the error
// names the first one listed here, not the first in the document.
void read(const Json& value, LoaderVersion& out, const std::string& path) {
    require_object(value, path);
    required(value, "version", out.version, path);
    required(value, "stable", out.stable, path);
    required(value, "maven", out.maven, path);
    required(value, "separator", out.separator, path);
    required(value, "build", out.build, path);
}

void read(const Json& value, IntermediaryVersion& out, const std::string& path) {
    require_object(value, path);
    required(value, "version", out.version, path);
    required(value, "stable", out.stable, path);
    required(value, "maven", out.maven, path);
}

void read(const Json& value, IntermediaryGenerations& out, const std::string& path) {
    require_object(value, path);
    required(value, "latestIntermediaryGeneration", out.latest, path);
    required(value, "stableIntermediaryGeneration", out.stable, path);
}

void read(const Json& value, ProfileJsonLibrary& out, const std::string& path) {
    require_object(value, path);
    required(value, "name", out.name, path);
    required(value, "url", out.url, path);
}

// An empty object is valid: both fields then keep what `out` held, which for callers that pass a
// fresh record is the default.
void read(const Json& value, LibraryChecks& out, const std::string& path) {
    require_object(value, path);
    optional_key(value, "sha1", out.sha1, path);
    optional_key(value, "size", out.size, path);
}

void read(const Json& value, LatestVersions& out, const std::string& path) {
    require_object(value, path);
    required(value, "release", out.release, path);
    required(value, "snapshot", out.snapshot, path);
    required(value, "pending", out.pending, path);
    required(value, "old_alpha", out.old_alpha, path);
    required(value, "old_beta", out.old_beta, path);
    required(value, "alpha_server", out.alpha_server, path);
    required(value, "classic_server", out.classic_server, path);
}

void read(const Json& value, MinecraftVersion& out, const std::string& path) {
    require_object(value, path);
    required(value, "id", out.id, path);
    required(value, "type", out.type, path);
    required(value, "url", out.url, path);
    required(value, "releaseTime", out.release_time, path);
    required(value, "details", out.details, path);
}

void read(const Json& value, VersionManifest& out, const std::string& path) {
    require_object(value, path);
    required(value, "latest", out.latest, path);
    required(value, "versions", out.versions, path);
}

void read(const Json& value, VersionDownload& out, const std::string& path) {
    require_object(value, path);
    required(value, "sha1", out.sha1, path);
    required(value, "size", out.size, path);
    required(value, "url", out.url, path);
}

void read(const Json& value, VersionDownloads& out, const std::string& path) {
    require_object(value, path);
    optional_key(value, "client", out.client, path);
    optional_key(value, "server", out.server, path);
}

// A missing "libraries" leaves the default, but a missing "downloads" is an error even though both
// keys inside that object are optional.
void read(const Json& value, VersionDetails& out, const std::string& path) {
    require_object(value, path);
    required(value, "normalizedVersion", out.normalized_version, path);
    required(value, "downloads", out.downloads, path);
    optional_key(value, "libraries", out.libraries, path);
}

void read(const Json& value, MavenVersion& out, const std::string& path) {
    require_object(value, path);
    required(value, "version", out.version, path);
    required(value, "isSnapshot", out.is_snapshot, path);
}

}  // namespace pellaro::net::json_decode

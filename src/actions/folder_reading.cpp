/*
 * Gives the folder readers their type checks, string lookup and strict JSON loading. Failures to
 * check a folder or load a file come back as errors that carry the path, while the small queries
 * just answer false or nothing.
 */
#include "actions/folder_reading.hpp"

#include <system_error>

#include "net/json_parse.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions {
namespace {

namespace fs = std::filesystem;

// Only the last path component is not followed; links in parent folders still are. The error is
// dropped because a missing or unreadable path yields a status that is neither file nor folder, so
// both callers answer false.
fs::file_status own_status(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec);
}

}  // namespace

bool is_plain_file(const fs::path& path) {
    return fs::is_regular_file(own_status(path));
}

bool is_plain_folder(const fs::path& path) {
    return fs::is_directory(own_status(path));
}

std::optional<std::string> string_at(const nlohmann::ordered_json& object, std::string_view key) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

Status check_folder(const fs::path& dir) {
    std::error_code ec;
    // Unlike own_status(), this follows a link at `dir` itself.
    const fs::file_status status = fs::status(dir, ec);
    if (ec) {
        return fail(InstallerError::io(ec, dir));
    }
    if (!fs::is_directory(status)) {
        return fail(util::path_text(dir) + " is not a folder");
    }
    return {};
}

Result<nlohmann::ordered_json> read_json_file(const fs::path& file, std::size_t max_bytes) {
    if (!is_plain_file(file)) {
        return fail(util::path_text(file) + ": not a regular file");
    }
    // The size limit is applied here, before any parsing.
    auto text = util::read_regular_file(file, max_bytes);
    if (!text) {
        return fail(InstallerError::io(text.error(), file));
    }
    auto document = net::parse_json_strict(*text);
    if (!document) {
        return fail(util::path_text(file) + ": " + document.error());
    }
    return std::move(*document);
}

}  // namespace pellaro::actions

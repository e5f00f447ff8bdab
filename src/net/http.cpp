#include "net/http.hpp"

#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <utility>
#include <vector>

#include "net/charset.hpp"
#include "net/http_client.hpp"
#include "net/json_parse.hpp"
#include "util/files.hpp"

namespace pellaro::net {
namespace fs = std::filesystem;

Result<Bytes> get_bytes_client(HttpClient& client, std::string_view url, std::stop_token stop) {
    TRY_ASSIGN(HttpResponse response, client.get(url, std::nullopt, std::move(stop)));
    return std::move(response.body);
}

Result<std::string> get_text_client(HttpClient& client, std::string_view url) {
    TRY_ASSIGN(HttpResponse response, client.get(url, k_max_decoded_body));
    return decode_text(response.body, response.content_type);
}

Result<nlohmann::ordered_json> get_json_tree_client(HttpClient& client, std::string_view url) {
    TRY_ASSIGN(HttpResponse response, client.get(url, k_max_decoded_body));
    auto tree = parse_json_strict(response.body);
    if (!tree) {
        return fail(InstallerError::http("decode", url, tree.error()));
    }
    return std::move(*tree);
}

namespace {

// The directories that downloads of this process made. Concurrent downloads often share parents
// (libraries/org/…): when they fail, the last one out must take the shared parents away, even
// though another download made them. One lock covers making and removing, so that a directory is
// never removed between another download finding it and putting its file there.
class MadeDirectories {
  public:
    Status make_parents(const fs::path& target) {
        const fs::path parent = target.parent_path();
        if (parent.empty()) {
            return {};
        }
        std::lock_guard lock(m_mutex);
        std::vector<fs::path> missing;
        std::error_code ec;
        // A link counts as there even when it dangles: it is the user's, never one of ours.
        for (fs::path dir = parent.lexically_normal();
             !dir.empty() && !fs::exists(fs::symlink_status(dir, ec)); dir = dir.parent_path()) {
            missing.push_back(dir);
            if (dir == dir.parent_path()) {
                break;
            }
        }
        ec = util::make_directories(parent);
        if (ec) {
            // Whatever part of the chain was made before the failure must not stay behind.
            for (const fs::path& dir : missing) {
                std::error_code ignored;
                fs::remove(dir, ignored);
            }
            return fail(InstallerError::io(ec, parent));
        }
        m_made.insert(missing.begin(), missing.end());
        return {};
    }

    // Removes the target's parents that a download made, from the deepest up, as long as they are
    // empty; a directory that held anything before stays.
    void remove_empty_parents(const fs::path& target) {
        std::lock_guard lock(m_mutex);
        for (fs::path dir = target.parent_path().lexically_normal(); m_made.contains(dir);
             dir = dir.parent_path()) {
            std::error_code ec;
            if (!fs::remove(dir, ec)) {
                break;
            }
            m_made.erase(dir);
            if (dir == dir.parent_path()) {
                break;
            }
        }
    }

  private:
    std::mutex m_mutex;
    std::set<fs::path> m_made;
};

MadeDirectories g_made_dirs;

// The target may be replaced, but not when a directory stands in its place; the directory stays
// as it was.
Status check_replaceable(const fs::path& path) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(path, ec))) {
        return fail(InstallerError::io(std::make_error_code(std::errc::is_a_directory), path));
    }
    return {};
}

// The body of one download, written to a temporary file beside the target as it arrives, so that
// memory stays small however many downloads run at once. The file (and missing parent
// directories) is only created once a successful response starts to arrive; commit() then puts it
// in place of the target, and a failed download leaves nothing behind but those directories.
class PartialFile {
  public:
    explicit PartialFile(fs::path target) : m_target(std::move(target)) {}
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile() {
        if (m_committed) {
            return;
        }
        m_file.reset();  // removes the temporary file before its directories
        g_made_dirs.remove_empty_parents(m_target);
    }

    Status append(std::string_view piece) {
        TRY(open());
        if (const std::error_code ec = m_file->write(piece)) {
            return fail(InstallerError::io(ec, m_target));
        }
        return {};
    }

    Status commit() {
        TRY(open());  // an empty body still makes a file
        if (const std::error_code ec = m_file->close()) {
            return fail(InstallerError::io(ec, m_target));
        }
        TRY(check_replaceable(m_target));
        // One step: a reader never sees the target missing, and an old file stays until then.
        if (const std::error_code ec = m_file->commit()) {
            return fail(InstallerError::io(ec, m_target));
        }
        m_committed = true;
        return {};
    }

  private:
    Status open() {
        if (m_file) {
            return {};
        }
        TRY(g_made_dirs.make_parents(m_target));
        auto file = util::ReplacementFile::create(m_target, ".part-");
        if (!file) {
            return fail(InstallerError::io(file.error(), m_target));
        }
        m_file.emplace(std::move(*file));
        return {};
    }

    fs::path m_target;
    std::optional<util::ReplacementFile> m_file;
    bool m_committed = false;
};

}  // namespace

Status download_file(std::string_view url, const fs::path& path, std::stop_token stop) {
    PartialFile partial(path);
    TRY(client().get_streamed(
        url, [&partial](std::string_view piece) { return partial.append(piece); },
        std::move(stop)));
    return partial.commit();
}

}  // namespace pellaro::net

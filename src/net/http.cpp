#include "net/http.hpp"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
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
        fs::create_directories(parent, ec);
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

// Removes a file in the way; a directory there is an error and stays as it was.
// The target may be replaced, but not when a directory stands in its place.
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
        if (m_file != nullptr) {
            std::fclose(m_file);
        }
        if (m_committed) {
            return;
        }
        if (!m_temp.empty()) {
            std::error_code ec;
            fs::remove(m_temp, ec);
        }
        g_made_dirs.remove_empty_parents(m_target);
    }

    Status append(std::string_view piece) {
        TRY(open());
        if (std::fwrite(piece.data(), 1, piece.size(), m_file) != piece.size()) {
            return fail(InstallerError::last_os_error(m_target));
        }
        return {};
    }

    Status commit() {
        TRY(open());  // an empty body still makes a file
        std::FILE* file = std::exchange(m_file, nullptr);
        if (std::fclose(file) != 0) {
            return fail(InstallerError::last_os_error(m_target));
        }
        TRY(check_replaceable(m_target));
        // One step: a reader never sees the target missing, and an old file stays until then.
        if (const std::error_code ec = util::replace_file(m_temp, m_target)) {
            return fail(InstallerError::io(ec, m_target));
        }
        m_committed = true;
        return {};
    }

  private:
    Status open() {
        if (m_file != nullptr) {
            return {};
        }
        TRY(g_made_dirs.make_parents(m_target));
        TRY_ASSIGN(m_file, create_temp_file());
        return {};
    }

    // A new file beside the target, mode 0666 before the umask like any downloaded file.
    Result<std::FILE*> create_temp_file() {
        static thread_local std::mt19937_64 random{std::random_device{}()};
        for (int attempt = 0;; ++attempt) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, ".part-%016llx",
                          static_cast<unsigned long long>(random()));
            fs::path temp = m_target;
            temp += suffix;
            if (std::FILE* file = util::open_file(temp, "wb", util::Exclusive::yes)) {
                m_temp = std::move(temp);
                return file;
            }
            if (errno != EEXIST || attempt == 10) {
                return fail(InstallerError::last_os_error(m_target));
            }
        }
    }

    fs::path m_target;
    fs::path m_temp;
    std::FILE* m_file = nullptr;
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

#include "net/http.hpp"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "net/charset.hpp"
#include "net/http_client.hpp"
#include "net/json_parse.hpp"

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

Status create_parent_directories(const fs::path& path) {
    fs::path parent = path.parent_path();
    if (parent.empty()) {
        return {};
    }
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        return fail(InstallerError::io(ec, parent));
    }
    return {};
}

// Removes a file in the way; a directory there is an error and stays as it was.
Status remove_existing_file(const fs::path& path) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(path, ec);
    if (ec || !fs::exists(status)) {
        return {};
    }
    if (fs::is_directory(status)) {
        return fail(InstallerError::io(std::make_error_code(std::errc::is_a_directory), path));
    }
    if (!fs::remove(path, ec) && ec) {
        return fail(InstallerError::io(ec, path));
    }
    return {};
}

Status write_whole_file(const fs::path& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return fail(InstallerError::last_os_error(path));
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int saved_errno = errno;
    if (std::fclose(file) != 0 && written) {
        return fail(InstallerError::last_os_error(path));
    }
    if (!written) {
        return fail(InstallerError::io(std::error_code(saved_errno, std::system_category()), path));
    }
    return {};
}

}  // namespace

Status download_file(std::string_view url, const fs::path& path, std::stop_token stop) {
    // Fetch first: a failed download must leave the disk as it was.
    TRY_ASSIGN(Bytes body, get_bytes_client(client(), url, std::move(stop)));
    TRY(create_parent_directories(path));
    TRY(remove_existing_file(path));
    return write_whole_file(path, body);
}

}  // namespace pellaro::net

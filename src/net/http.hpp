#pragma once
// The shared HTTP client and the fetch operations built on it.
// Threading: every function may be called from any thread at the same time. One process-wide
// client (client()) drives all transfers from its own I/O thread over one connection pool; a call
// blocks the calling thread until its transfer ends. A stop_token, where taken, cancels the
// transfer when stop is requested; the call then fails.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <stop_token>
#include <string>
#include <string_view>
#include <type_traits>

#include "errors.hpp"
#include "net/decode.hpp"
#include "net/http_client.hpp"

namespace pellaro::net {

// The whole body of a GET of `url`. Fails on transport errors and on a final status that is not a
// success (2xx), naming the status and the URL.
Result<Bytes> get_bytes_client(HttpClient& client, std::string_view url, std::stop_token stop = {});

// The body decoded as text by the response's charset (UTF-8 when absent or unknown; invalid
// sequences become U+FFFD).
Result<std::string> get_text_client(HttpClient& client, std::string_view url);

// The body parsed as one JSON document keeping key order; duplicated keys, trailing characters and
// an empty body are decode errors that name the URL.
Result<nlohmann::ordered_json> get_json_tree_client(HttpClient& client, std::string_view url);

// The body decoded strictly into T (a record of records.hpp, a std::vector of one, or
// nlohmann::ordered_json).
template <typename T>
Result<T> get_json_client(HttpClient& client, std::string_view url) {
    TRY_ASSIGN(auto tree, get_json_tree_client(client, url));
    if constexpr (std::is_same_v<T, nlohmann::ordered_json>) {
        return tree;
    } else {
        return decode_json<T>(tree, url);
    }
}

template <typename T>
Result<T> get_json(std::string_view url) {
    return get_json_client<T>(client(), url);
}

// Downloads `url` to `path`: the body streams into a temporary file beside `path` (parent
// directories are created once a successful response arrives), which then replaces whatever file
// is at `path`; a directory there is an error. A failed or cancelled download leaves `path` as it
// was and removes what it created.
Status download_file(std::string_view url, const std::filesystem::path& path,
                     std::stop_token stop = {});

}  // namespace pellaro::net

#pragma once
// Offline bundles: every answer the process received, kept in one file, and later given back in
// place of the network. Recording and replaying sit inside the HTTP client, below everything that
// asks it, so an install from a bundle runs exactly the code of an online one.
//
// A bundle is a zip file. Its entry "pellaro-bundle.json" is the index:
//   {"format": 1, "made_for": [text, ...],
//    "answers": [{"url", "status", "content_type", "size", "sha256"}, ...]}   (sorted by "url")
// and each body is the entry "bodies/<sha256>" (stored once however many URLs answered it).
// Entries are sorted, dated 1980-01-01 and deflated alike, so the same answers make the same
// bytes. Threading: every function may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "errors.hpp"
#include "net/http_client.hpp"

namespace pellaro::net {

// The name of the index entry.
inline constexpr std::string_view k_bundle_index = "pellaro-bundle.json";

// The largest bundle file read, and the most its bodies may add up to once inflated: far beyond
// every install's answers (a server jar and its libraries are tens of MiB).
inline constexpr std::uintmax_t k_max_bundle_bytes = std::uintmax_t{1} * 1024 * 1024 * 1024;
inline constexpr std::uint64_t k_max_bundle_bodies = std::uint64_t{1} * 1024 * 1024 * 1024;

// From now on every successful answer of the process is kept, until write_bundle().
void start_recording();

// Writes the answers kept since start_recording() to `path` as a bundle (replacing the file in one
// step) and stops keeping them. `made_for` says what the bundle serves (the command lines).
Status write_bundle(const std::filesystem::path& path, const std::vector<std::string>& made_for);

// Reads `path` and checks every entry against the index (names, sizes, SHA-256) before anything
// else happens; from then on every request of the process is answered from the bundle and none
// goes to the network. A request the bundle has no answer for fails, naming what it was made for.
// Fails, changing nothing, on a bundle that is damaged, too large or of another format.
Status replay_bundle(const std::filesystem::path& path);

// Ends replaying and recording: requests go to the network again.
void use_network();

namespace bundle_hooks {
// For the HTTP client: the answer to `url` while a bundle is replayed (an error when it has none);
// nothing when no bundle is.
std::optional<Result<HttpResponse>> replayed(std::string_view url);
// For the HTTP client: keeps a successful answer while recording.
void received(std::string_view url, const HttpResponse& response);
// Whether answers are being kept (a streamed body must then be kept too).
bool recording();
}  // namespace bundle_hooks

}  // namespace pellaro::net

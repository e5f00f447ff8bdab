/*
 * Builds each query URL from the configured maven base, a fixed path and the artifact name, then
 * fetches it as a version record, as bytes in memory or into a file.
 */
#include "net/maven.hpp"

#include "net/endpoints.hpp"

namespace pellaro::net {
namespace {

constexpr std::string_view k_latest_version_path =
    "/api/maven/latest/version/releases/net/pellaromc/";
constexpr std::string_view k_latest_file_path = "/api/maven/latest/file/releases/net/pellaromc/";

// The artifact is appended verbatim, so a prefix has to end in a slash.
std::string query_url(std::string_view prefix, std::string_view artifact) {
    return endpoints().maven + std::string(prefix) + std::string(artifact);
}

}  // namespace

Result<MavenVersion> get_latest_version(std::string_view artifact) {
    return get_json<MavenVersion>(query_url(k_latest_version_path, artifact));
}

Result<Bytes> get_latest_release_file(std::string_view artifact) {
    return get_bytes_client(client(), query_url(k_latest_file_path, artifact));
}

Status download_latest_release(std::string_view artifact, const std::filesystem::path& destination,
                               std::stop_token stop) {
    return download_file(query_url(k_latest_file_path, artifact), destination, std::move(stop));
}

}  // namespace pellaro::net

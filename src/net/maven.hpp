#pragma once
// Latest-release queries of the project's maven repository (group net.pellaromc).

#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>

#include "errors.hpp"
#include "net/http.hpp"
#include "net/records.hpp"

namespace pellaro::net {

Result<MavenVersion> get_latest_version(std::string_view artifact);
Result<Bytes> get_latest_release_file(std::string_view artifact);
Status download_latest_release(std::string_view artifact, const std::filesystem::path& destination,
                               std::stop_token stop = {});

}  // namespace pellaro::net

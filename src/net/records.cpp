/*
 * Answers small questions about decoded version records from their own fields, without another
 * request to a service.
 */
#include "net/records.hpp"

#include "i18n/i18n.hpp"

namespace pellaro::net {

// The `stable` field is not consulted: "0.5.0-beta.1" answers false even when that field is true.
bool LoaderVersion::is_stable() const {
    return version.find('-') == std::string::npos;
}

bool MinecraftVersion::is_historical() const {
    return type != "release" && type != "snapshot" && type != "pending";
}

Result<VersionDownload> download_for_side(const VersionDownloads& downloads, meta::Side side) {
    const auto& download = side == meta::Side::client ? downloads.client : downloads.server;
    if (!download) {
        return fail(i18n::translate("manifest.error.no_download_for_version",
                                    {{"side", side == meta::Side::client ? "client" : "server"}}));
    }
    return *download;
}

}  // namespace pellaro::net

#include "errors.hpp"

#include <cerrno>

#include "i18n/i18n.hpp"
#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro {

InstallerError InstallerError::http(std::string_view kind, std::string_view url,
                                    std::string_view cause) {
    return InstallerError(std::string(kind) + " error for url (" + std::string(url) +
                          "): " + std::string(cause));
}

InstallerError InstallerError::io(std::error_code ec) {
    return InstallerError(ec.message() + " (os error " + std::to_string(ec.value()) + ")");
}

InstallerError InstallerError::io(std::error_code ec, const std::filesystem::path& path) {
    if (ec == util::FileError::untrusted_link) {
        const util::UntrustedLink link = util::last_untrusted_link();
        return InstallerError(i18n::translate(
            "files.error.untrusted_link",
            {{"link", util::path_text(link.link)}, {"owner", std::to_string(link.owner)}}));
    }
    if (ec == util::FileError::not_a_regular_file) {
        return InstallerError(
            i18n::translate("files.error.not_a_regular_file", {{"path", util::path_text(path)}}));
    }
    return InstallerError(util::path_text(path) + ": " + io(ec).message());
}

InstallerError InstallerError::os_error(int errno_value, const std::filesystem::path& path) {
    return io(std::error_code(errno_value, std::generic_category()), path);
}

InstallerError InstallerError::last_os_error(const std::filesystem::path& path) {
    // errno is read only here, so nothing that may change it can come between the failing call and
    // this one.
    return os_error(errno, path);
}

InstallerError InstallerError::json(const std::exception& e) {
    return InstallerError(e.what());
}

}  // namespace pellaro

#include "actions/server/server.hpp"

namespace pellaro::actions::server {

Status install(const ProgressSender&, const InstallInputs&, const std::filesystem::path&,
               DownloadMinecraft, IncludePlix) {
    return fail("The server installation is not available yet");
}

Result<InstallationResult> install_and_run(const ProgressSender&, const InstallInputs&,
                                           const std::filesystem::path&, IncludePlix,
                                           const std::optional<std::filesystem::path>&,
                                           const std::optional<std::vector<std::string>>&) {
    return fail("The server installation is not available yet");
}

std::vector<std::string> split_server_args(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t space = text.find(' ', start);
        pieces.emplace_back(text.substr(start, space - start));
        if (space == std::string_view::npos) {
            return pieces;
        }
        start = space + 1;
    }
}

}  // namespace pellaro::actions::server

/*
 * Starts an install's report from its inputs and turns written paths into the text the report
 * lists.
 */
#include "actions/install_report.hpp"

#include <system_error>

#include "util/files.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions {

namespace fs = std::filesystem;

InstallReport report_for(const InstallInputs& inputs, const fs::path& dir, IncludePlix plix) {
    InstallReport report;
    report.game_version = inputs.game_version.id;
    report.loader = inputs.loader;
    report.loader_version = inputs.loader_version.version;
    report.generation = inputs.generation;
    report.plix = plix;
    if (auto real = util::real_path(dir)) {
        report.folder = std::move(*real);
    } else {
        // Without a real path, the absolute form is used, and `dir` as given if even that fails.
        std::error_code ec;
        report.folder = fs::absolute(dir, ec);
        if (ec) {
            report.folder = dir;
        }
    }
    return report;
}

std::string relative_text(const fs::path& path, const fs::path& folder) {
    std::string text;
    // Purely textual, no disk access: "/srv/mc/mods/a.jar" in "/srv/mc" gives "mods/a.jar", but a
    // folder spelled through a link would not match its real path.
    for (const fs::path& part : path.lexically_relative(folder)) {
        text += (text.empty() ? "" : "/") + util::path_text(part);
    }
    return text;
}

}  // namespace pellaro::actions

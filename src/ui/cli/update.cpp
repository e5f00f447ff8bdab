/*
 * Runs a folder update from the matched options and renders its outcome. run_update() reads the
 * options, passes the work to run_with_progress() and gets the detailed outcome out through a
 * local variable that the worker's lambda fills. update_text() and update_json() are separate
 * renderings of that outcome, each built install by install. The text passes names, versions and
 * paths through shown(), the JSON passes its install fields through json_string() and
 * json_strings().
 */
#include "ui/cli/update.hpp"

#include <optional>
#include <string_view>

#include "ui/cli/install_task.hpp"
#include "ui/cli/json_output.hpp"
#include "ui/cli/option_ids.hpp"
#include "ui/cli/progress_bar.hpp"
#include "ui/cli/shown.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using ui::InstallKind;

// The switch has no default, so a compiler that checks enum switches can point here when a kind is
// added. The server case leaves by break so that every path returns a text.
std::string place_text(const ui::InstallUpdate& install) {
    switch (install.kind) {
        case InstallKind::client:
            return "launcher version " + shown(install.place);
        case InstallKind::mmc:
            return "instance " + shown(install.place);
        case InstallKind::server:
            break;
    }
    return "server " + shown(install.place);
}

// An empty version gives, for example, "Fabric (version not named)" instead of a name with nothing
// after it.
std::string loader_text(const ui::InstallUpdate& install, const std::string& version) {
    return std::string(net::loader_display_name(install.loader)) + " " +
           (version.empty() ? std::string("(version not named)") : shown(version));
}

std::string install_text(const ui::InstallUpdate& install) {
    if (!install.updated()) {
        return "Up to date " + place_text(install) + ": " + loader_text(install, install.to) + "\n";
    }
    std::string text = "Updated " + place_text(install) + ": " +
                       loader_text(install, install.from) + " -> " + shown(install.to) + "\n";
    for (const std::string& profile : install.profiles) {
        text += "  Launcher profile: " + shown(profile) + "\n";
    }
    for (const std::string& removed : install.removed) {
        text += "  Removed: " + shown(removed) + "\n";
    }
    return text;
}

Json install_json(const ui::InstallUpdate& install) {
    // Indexed by the numeric value of InstallKind, so the entries must stay in the order of its
    // enumerators; a kind added or moved there needs the same change here.
    static constexpr std::string_view k_kinds[] = {command::client, command::mmc, command::server};
    return Json{{"kind", k_kinds[static_cast<std::size_t>(install.kind)]},
                {"place", json_string(install.place)},
                {"game_version", json_string(install.game_version)},
                {"loader_type", net::loader_name(install.loader)},
                {"generation", install.generation ? Json(*install.generation) : Json(nullptr)},
                {"plix", install.plix},
                {"from", json_string(install.from)},
                {"to", json_string(install.to)},
                {"updated", install.updated()},
                {"profiles", json_strings(install.profiles)},
                {"install",
                 install.report ? install_document(install.kind, *install.report) : Json(nullptr)},
                {"removed", json_strings(install.removed)}};
}

}  // namespace

Result<ui::FolderUpdate> run_update(const Matches& matches) {
    TRY_ASSIGN(const std::string dir, read_text(matches, option::dir));
    // Left at its default when no loader version was given, which update_folder() takes as no
    // particular version asked for.
    ui::LoaderChoice choice;
    if (const auto version = matches.value(option::loader_version)) {
        choice = std::string(*version);
    }
    // Carries the full outcome past run_with_progress(), whose job returns only an
    // InstallationResult.
    std::optional<ui::FolderUpdate> done;
    ProgressBar bar(ProgressBar::stderr_output());
    // The worker fills `done` and is joined before run_with_progress() returns.
    TRY(run_with_progress(
        [&done, &choice, folder = util::path_from_utf8(dir)](
            const ProgressSender& progress) -> Result<actions::InstallationResult> {
            // On an error this returns from the lambda with `done` still empty; the TRY around
            // run_with_progress() then leaves run_update() with that error.
            TRY_ASSIGN(done, ui::update_folder(folder, choice, progress));
            return done->nothing_to_do() ? actions::InstallationResult::nothing_installed
                                         : actions::InstallationResult::installed;
        },
        bar));
    // Reached only after a successful run, so the lambda has assigned `done` and it holds a value.
    return std::move(*done);
}

std::string update_text(const ui::FolderUpdate& update) {
    std::string text;
    for (const auto& install : update.installs) {
        text += install_text(install);
    }
    if (update.nothing_to_do()) {
        text += "Nothing to do in " + shown(util::path_text(update.dir)) +
                ": every install has the loader version asked for\n";
    }
    return text;
}

Json update_json(const ui::FolderUpdate& update) {
    // Created as an array explicitly, so that a folder without installs gives [] and not null.
    Json installs = Json::array();
    for (const auto& install : update.installs) {
        installs.push_back(install_json(install));
    }
    return Json{{"dir", util::path_text(update.dir)},
                {"nothing_to_do", update.nothing_to_do()},
                {"installs", std::move(installs)}};
}

}  // namespace pellaro::cli

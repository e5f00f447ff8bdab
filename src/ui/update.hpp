#pragma once
// Bringing the installs of this program in a folder up to date: each is installed again with a
// newer loader through the install request, keeping the choices it was made with (loader kind,
// generation, Plix, its launcher profiles) and everything else in the folder. Runs on the
// install task's worker thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/install_report.hpp"
#include "errors.hpp"
#include "progress.hpp"
#include "ui/install_request.hpp"

namespace pellaro::ui {

// One install found in the folder and what the update did with it.
struct InstallUpdate {
    InstallKind kind = InstallKind::client;
    // What the install is: a launcher version folder's id, an instance's or the server's folder.
    std::string place;
    std::string game_version;
    net::LoaderType loader = net::LoaderType::fabric;
    std::optional<std::uint32_t> generation;
    bool plix = false;
    std::string from;  // the installed loader version; empty when the install names none
    std::string to;    // the one asked for; equal to `from` when there was nothing to do
    std::vector<std::string> profiles;  // the launcher profiles switched to the new version
    std::optional<actions::InstallReport> report;  // when it was updated
    // Relative to the folder the report names, "/"-separated: what was taken away because the
    // new version no longer needs it (an old loader version folder, old libraries).
    std::vector<std::string> removed;

    bool updated() const { return report.has_value(); }
};

struct FolderUpdate {
    std::filesystem::path dir;  // as given
    std::vector<InstallUpdate> installs;

    // Whether every install was already at the version asked for.
    bool nothing_to_do() const;
};

// The loader version to update to: absent is update_target() of the list the service has for
// each install's generation and loader kind (the newest stable one; a newer beta stays); a
// version must be listed there.
using LoaderChoice = std::optional<std::string>;

// Finds the installs of this program in `dir` (as folder_status() does) and updates each one
// whose loader is not the chosen version: a launcher version folder for each of its profiles
// (each keeps its key, name, icon, game folder and every other key; only "lastVersionId"
// changes), the old loader version folder removed when no entry starts it any more; a server's
// launch jar and libraries, the libraries that only the old launch jar named removed; an
// instance's patches and component list. Every check that can fail (the folder, the registry,
// the loader lists, the chosen version) runs before the first write. Fails when `dir` holds no
// install of this program, or with the first failed update's error; an update that fails leaves
// that install as it was, the ones done before stay done.
Result<FolderUpdate> update_folder(const std::filesystem::path& dir, const LoaderChoice& choice,
                                   const ProgressSender& progress);

}  // namespace pellaro::ui

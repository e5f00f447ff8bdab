#pragma once
// What is installed in a folder: the installs of this program found there, of every kind whose
// files the folder holds (a launcher folder, MultiMC/Prism instances, a server folder), each
// with whether the metadata service has a newer loader for it. Runs on the calling thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/client/inspect.hpp"
#include "actions/prism_pack/inspect.hpp"
#include "actions/server/inspect.hpp"
#include "errors.hpp"

namespace pellaro::ui {

// The answer of the newest-loader check of one install. The newest version is the first one the
// service lists, which is what an install with "latest" takes.
struct UpdateCheck {
    enum class State {
        up_to_date,  // the installed version is the newest
        available,   // the service lists a newer one first
        unlisted,    // the service no longer lists the installed version
        failed,      // the service could not be asked: `error` says why
    };
    State state = State::failed;
    std::string newest;  // the newest version; empty when failed
    std::string error;   // when failed
    // What an update without a chosen version installs (update_target()); empty when that is
    // the installed version itself, or when the check failed.
    std::string target;

    // Whether an update without a chosen version changes this install.
    bool update_offered() const { return !target.empty(); }
};

struct LauncherStatus {
    actions::client::LauncherInstalls installs;
    std::vector<UpdateCheck> updates;  // one per installs.versions, in that order
};

struct InstanceStatus {
    actions::prism_pack::InstanceInstall install;
    UpdateCheck update;
};

struct ServerStatus {
    actions::server::ServerInstall install;
    UpdateCheck update;
    // Why the libraries could not be checked against the service's records (then only their
    // presence is known); empty when they were.
    std::string library_check_error;
};

struct FolderStatus {
    std::filesystem::path dir;               // as given
    std::optional<LauncherStatus> launcher;  // when the folder is a launcher folder
    std::vector<InstanceStatus> instances;   // the folder itself, or the folders in it
    std::optional<ServerStatus> server;

    // Whether nothing of this program was found.
    bool nothing_installed() const;
    // Whether an update without a chosen version changes any install found.
    bool update_offered() const;
};

// Reads `dir` and asks the metadata service once per generation and loader kind for the loader
// versions. Fails only when `dir` is not a folder that can be read; an unreachable service is
// reported in the checks.
Result<FolderStatus> folder_status(const std::filesystem::path& dir);

}  // namespace pellaro::ui

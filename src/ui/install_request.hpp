#pragma once
// One install as a front end asks for it: what to install, the choices as the user made them, and
// where. Every front end builds one (the command line from its matches, the window from its
// controls) and hands it to do_install, so that both reach the installers by the same rules.
// Runs on the install task's worker thread.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/client/client.hpp"
#include "actions/client/profiles.hpp"
#include "actions/install_inputs.hpp"
#include "actions/install_report.hpp"
#include "errors.hpp"
#include "net/meta.hpp"
#include "progress.hpp"

namespace pellaro::ui {

enum class InstallKind { client, mmc, server };

struct ClientOptions {
    actions::GenerateProfile generate_profile = actions::GenerateProfile::yes;
    // The launcher profile's name and game folder as the user gave them (absent: the defaults).
    actions::client::ProfileSettings profile;
    // An update keeps the vanilla folder the versions it leaves behind inherit from.
    actions::client::VanillaFolder vanilla_folder = actions::client::VanillaFolder::replace;
};

// Whether an install writes a new instance into its folder, or brings the instance that is the
// folder up to date (its patches and component list; the other options do not apply).
enum class InstanceTarget { new_instance, existing_instance };

struct MmcOptions {
    actions::CopyProfilePath copy_profile_path = actions::CopyProfilePath::no;
    actions::GenerateZip generate_zip = actions::GenerateZip::yes;
    InstanceTarget target = InstanceTarget::new_instance;
};

struct ServerOptions {
    actions::DownloadMinecraft download_minecraft = actions::DownloadMinecraft::no;
};

// The server is installed when needed and then started (download_minecraft does not apply).
struct ServerRun {
    std::optional<std::filesystem::path> java;          // absent: "java" from the PATH
    std::optional<std::vector<std::string>> arguments;  // Java arguments before the server jar
};

struct InstallRequest {
    InstallKind kind = InstallKind::client;
    std::string game_version;  // a game version id, matched exactly
    net::LoaderType loader = net::LoaderType::fabric;
    std::string loader_version = "latest";  // "latest": the first the service lists
    net::Generation generation;             // absent: the plain endpoints
    std::filesystem::path dir;              // as the user gave it (messages show it so)
    actions::IncludePlix include_plix = actions::IncludePlix::yes;
    // The options of each kind; only those of `kind` are read.
    ClientOptions client;
    MmcOptions mmc;
    ServerOptions server;
    std::optional<ServerRun> run;  // server only
    // Where the answers come from. `from`: from this bundle file, checked whole before anything
    // else, and no connection is made. `make`: nothing is installed; the install runs in a
    // temporary folder and what it fetched is written to this bundle file.
    struct {
        std::optional<std::filesystem::path> from;
        std::optional<std::filesystem::path> make;
    } bundle;
};

// The side whose mapping the install needs: an instance is a client installation too (it is
// built from the game's client jar).
net::meta::Side install_side(InstallKind kind);

// Checks the choices that need no service (a client's profile settings), then resolves the game
// version with its mapping for the install's side, then the loader version from the list of the
// request's loader, before any file is touched; then runs the installer of the request's kind.
// Every failure is returned unchanged. Answers installed, except for a server run that reused the
// existing install and the making of a bundle (nothing_installed). The installers send their own
// progress.
Result<actions::InstallationResult> do_install(const InstallRequest& request,
                                               const ProgressSender& progress);

// What do_install() did, with the installer's report of it; a server run, which hands the
// terminal to the server, and the making of a bundle have no report.
struct InstallOutcome {
    InstallKind kind = InstallKind::client;
    actions::InstallationResult result = actions::InstallationResult::installed;
    std::optional<actions::InstallReport> report;
};

// do_install() with the installer's report.
Result<InstallOutcome> install_with_report(const InstallRequest& request,
                                           const ProgressSender& progress);

}  // namespace pellaro::ui

/*
 * Turns one install request into a call of the matching installer, or into a bundle file holding
 * the answers such an install needs. install_with_report() is the hub: it switches to a bundle's
 * answers when asked, branches off to make_bundle(), and otherwise resolves the versions once and
 * passes them to the client, instance or server installer. make_bundle() calls back into the hub
 * with a changed copy of the request, so a bundle is recorded from a real install run in a scratch
 * folder. The source of answers is state kept in net, which is why replaying or recording has to
 * be switched on before the first fetch.
 */
#include "ui/install_request.hpp"

#include <random>
#include <utility>

#include "actions/client/client.hpp"
#include "actions/prism_pack/prism_pack.hpp"
#include "actions/server/server.hpp"
#include "net/bundle.hpp"
#include "net/generations.hpp"
#include "ui/version_selection.hpp"
#include "util/files.hpp"

namespace pellaro::ui {
namespace {

using actions::InstallationResult;
using actions::InstallInputs;

// The game version is resolved first, so an unknown one ends the install before the loader lists
// are fetched. The intermediary version comes along with it, picked for the side that
// install_side() gives for the kind.
Result<InstallInputs> resolve_inputs(const InstallRequest& request) {
    TRY_ASSIGN(auto chosen, get_minecraft_version(request.game_version, request.generation,
                                                  install_side(request.kind)));
    TRY_ASSIGN(auto loader_lists, net::fetch_loader_versions(request.generation));
    TRY_ASSIGN(auto loader_version,
               get_loader_version(request.loader_version, loader_lists[request.loader]));
    return InstallInputs{std::move(chosen.game_version), std::move(chosen.intermediary_version),
                         request.loader, std::move(loader_version), request.generation};
}

using Outcome = Result<InstallOutcome>;

// An error in the report is passed on as it is, so InstallationResult::installed is set only when
// the installer succeeded.
Outcome installed(InstallKind kind, Result<actions::InstallReport> report) {
    TRY_ASSIGN(auto done, std::move(report));
    return InstallOutcome{kind, InstallationResult::installed, std::move(done)};
}

Outcome install_server(const ProgressSender& progress, const InstallInputs& inputs,
                       const InstallRequest& request) {
    if (!request.run) {
        return installed(request.kind, actions::server::install(progress, inputs, request.dir,
                                                                request.server.download_minecraft,
                                                                request.include_plix));
    }
    // Here the result comes from the installer, because a run may reuse an install that is already
    // there. The report stays empty, and download_minecraft is not passed on.
    TRY_ASSIGN(auto result,
               actions::server::install_and_run(progress, inputs, request.dir, request.include_plix,
                                                request.run->java, request.run->arguments));
    return InstallOutcome{request.kind, result, std::nullopt};
}

Outcome install_instance(const ProgressSender& progress, const InstallInputs& inputs,
                         const InstallRequest& request) {
    // An update takes only the folder and include_plix; the profile path and zip choices reach the
    // installer only for a new instance.
    if (request.mmc.target == InstanceTarget::existing_instance) {
        return installed(request.kind, actions::prism_pack::update(progress, inputs, request.dir,
                                                                   request.include_plix));
    }
    return installed(request.kind, actions::prism_pack::install(
                                       progress, inputs, request.dir, request.mmc.copy_profile_path,
                                       request.mmc.generate_zip, request.include_plix));
}

// What a bundle was made for, as its "holds no answer" message names it.
std::string made_for(const InstallRequest& request) {
    // Indexed by the value of InstallKind, so the names must stay in the order of the enumerators:
    // mmc has the value 1 and gives "mmc". A new kind needs its name here too, or the index runs
    // past the end.
    static constexpr std::string_view k_kinds[] = {"client", "mmc", "server"};
    std::string text = std::string(k_kinds[static_cast<std::size_t>(request.kind)]) + " -m " +
                       request.game_version + " --loader-type " +
                       std::string(net::loader_name(request.loader)) + " --loader-version " +
                       request.loader_version;
    // With loader version "latest" and generation 2 the text ends in "--loader-version latest
    // --gen 2"; without a generation it stops after the loader version.
    if (request.generation) {
        text += " --gen " + std::to_string(*request.generation);
    }
    return text;
}

// The folder the install of a bundle writes into, and takes away again.
class ScratchFolder {
  public:
    static Result<ScratchFolder> create() {
        std::error_code ec;
        const auto base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            return fail(InstallerError::io(ec));
        }
        // create_directory() answers false for a folder that already exists, so a name in use is
        // passed over and another random number is tried, at most 100 times. The folder returned
        // is therefore one this call made itself, which matters because the destructor deletes the
        // whole tree.
        for (int attempt = 0; attempt < 100; ++attempt) {
            auto path = base / ("pellaro-bundle-" + std::to_string(std::random_device{}()));
            if (std::filesystem::create_directory(path, ec)) {
                return ScratchFolder(std::move(path));
            }
        }
        return fail(InstallerError::io(ec, base));
    }
    // The exchange leaves the source with an empty path, which its destructor skips. Without that,
    // handing the object out of create() could delete the folder while the new owner still uses
    // it.
    ScratchFolder(ScratchFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
    ScratchFolder& operator=(ScratchFolder&&) = delete;
    ~ScratchFolder() {
        if (!m_path.empty()) {
            util::remove_tree(m_path);
        }
    }
    const std::filesystem::path& path() const { return m_path; }

  private:
    explicit ScratchFolder(std::filesystem::path path) : m_path(std::move(path)) {}
    std::filesystem::path m_path;
};

// The install as `request` asks for it, in a folder of its own that goes again, with every answer
// kept for the bundle.
Outcome make_bundle(const InstallRequest& request, const ProgressSender& progress) {
    // Held until the function returns, so the folder goes on the error paths as well as after the
    // bundle is written.
    TRY_ASSIGN(const ScratchFolder scratch, ScratchFolder::create());
    InstallRequest install = request;
    // Without this the nested install_with_report() would see `make` still set and enter
    // make_bundle() again without end. A replay is not started a second time either.
    install.bundle = {};
    // With no run set, install_server() takes the plain install path and no server is started.
    install.run.reset();
    install.dir = scratch.path() / "install";
    install.mmc.copy_profile_path = actions::CopyProfilePath::no;
    // A game folder the user named lies outside the scratch folder, so the copy falls back to the
    // default.
    install.client.profile.game_dir.reset();
    std::error_code ec;
    std::filesystem::create_directories(install.dir, ec);
    // The folder is new and has no profiles file, so a client install is given one with an empty
    // set of profiles. It is written only when the folder could be created, so `ec` still holds
    // the first error below.
    if (request.kind == InstallKind::client && !ec) {
        ec = util::write_whole_file(install.dir / "launcher_profiles.json", R"({"profiles":{}})");
    }
    if (ec) {
        return fail(InstallerError::io(ec, install.dir));
    }
    // Recording has to be on before the first fetch below, or that answer would be absent from the
    // bundle.
    net::start_recording();
    // The generations too, which a server install does not ask for: every bundle then answers
    // every listing and the window's first screen.
    auto generations = net::fetch_intermediary_generations();
    // The install runs only when the generations were fetched; otherwise their error becomes the
    // outcome, and both failures share the exit below.
    auto outcome = generations ? install_with_report(install, progress)
                               : Result<InstallOutcome>(std::unexpected(generations.error()));
    // A failed install writes no bundle. The network is set as the source again before the error
    // goes back, so that recording does not carry on into later requests of the same process.
    if (!outcome) {
        net::use_network();
        return std::unexpected(std::move(outcome.error()));
    }
    TRY(net::write_bundle(*request.bundle.make, {made_for(request)}));
    // The report of the scratch install is dropped, since the folder it tells about is deleted on
    // return.
    return InstallOutcome{request.kind, InstallationResult::nothing_installed, std::nullopt};
}

}  // namespace

net::meta::Side install_side(InstallKind kind) {
    return kind == InstallKind::server ? net::meta::Side::server : net::meta::Side::client;
}

Result<InstallationResult> do_install(const InstallRequest& request,
                                      const ProgressSender& progress) {
    TRY_ASSIGN(auto outcome, install_with_report(request, progress));
    return outcome.result;
}

Result<InstallOutcome> install_with_report(const InstallRequest& request,
                                           const ProgressSender& progress) {
    // Comes before every other step, so that all fetches further down are answered from the
    // bundle. A bundle that cannot be replayed ends the install here.
    if (request.bundle.from) {
        TRY(net::replay_bundle(*request.bundle.from));
    }
    if (request.bundle.make) {
        return make_bundle(request, progress);
    }
    // Only the success of this call counts: the resolved settings are discarded, and the installer
    // below gets the profile as the request holds it.
    if (request.kind == InstallKind::client) {
        // A name or folder the install would refuse is refused before the services are asked.
        TRY(actions::client::resolve_profile_settings(request.client.generate_profile,
                                                      request.client.profile));
    }
    TRY_ASSIGN(auto inputs, resolve_inputs(request));
    switch (request.kind) {
        case InstallKind::client:
            return installed(
                request.kind,
                actions::client::install(progress, inputs, request.dir,
                                         request.client.generate_profile, request.include_plix,
                                         request.client.profile, request.client.vanilla_folder));
        case InstallKind::mmc:
            return install_instance(progress, inputs, request);
        case InstallKind::server:
            return install_server(progress, inputs, request);
    }
    // Reached only when `kind` holds a value outside its enumerators, as each of the three cases
    // returns.
    return InstallOutcome{request.kind, InstallationResult::nothing_installed, std::nullopt};
}

}  // namespace pellaro::ui

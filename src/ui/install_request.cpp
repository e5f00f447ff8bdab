#include "ui/install_request.hpp"

#include "actions/client/client.hpp"
#include "actions/prism_pack/prism_pack.hpp"
#include "actions/server/server.hpp"
#include "ui/version_selection.hpp"

namespace pellaro::ui {
namespace {

using actions::InstallationResult;
using actions::InstallInputs;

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
    TRY_ASSIGN(auto result,
               actions::server::install_and_run(progress, inputs, request.dir, request.include_plix,
                                                request.run->java, request.run->arguments));
    return InstallOutcome{request.kind, result, std::nullopt};
}

Outcome install_instance(const ProgressSender& progress, const InstallInputs& inputs,
                         const InstallRequest& request) {
    if (request.mmc.target == InstanceTarget::existing_instance) {
        return installed(request.kind, actions::prism_pack::update(progress, inputs, request.dir,
                                                                   request.include_plix));
    }
    return installed(request.kind, actions::prism_pack::install(
                                       progress, inputs, request.dir, request.mmc.copy_profile_path,
                                       request.mmc.generate_zip, request.include_plix));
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
    return InstallOutcome{request.kind, InstallationResult::nothing_installed, std::nullopt};
}

}  // namespace pellaro::ui

/*
 * Keeps the installer's choices consistent with the loaded offer and decides which changes each
 * phase admits. A choice's setter first checks the phase, then stores the value, refits the
 * versions that depend on it and ends in change(), which goes back to ready and wipes the last
 * outcome. The returned Work tells the caller what to start; its outcome comes back through
 * offer_loaded(), progress() and install_finished(), which ignore calls outside their own phase.
 * The lists are computed from m_offer and the choices on each call, so no derived list has to be
 * kept in step.
 */
#include "ui/gui/form.hpp"

#include <algorithm>
#include <cmath>

#include "i18n/i18n.hpp"
#include "util/utf8.hpp"
#include "version.hpp"

namespace pellaro::gui {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A mapping for both sides is listed under the plain id, one for a single side under the id, a
// dash and the side's name. Either entry makes the version usable for `side`.
bool mapped_for(const ui::MinecraftInformation& minecraft, const std::string& id,
                net::meta::Side side) {
    const auto& mapped = minecraft.intermediary_versions;
    return mapped.contains(id) || mapped.contains(id + "-" + std::string(ui::side_name(side)));
}

// Rounds down, so 0.456 gives 45 and 100 appears only once the fraction reaches 1; 1.5 is held at
// 100. The negated comparison also sends NaN to 0, which must not reach the cast.
int percent_of(float fraction) {
    if (!(fraction > 0.0F)) {
        return 0;
    }
    return static_cast<int>(std::min(100.0F, std::floor(fraction * 100.0F)));
}

}  // namespace

InstallerForm::InstallerForm(DefaultFolders folders) {
    m_choices.client_dir = std::move(folders.client);
    m_choices.mmc_dir = std::move(folders.mmc);
    m_choices.server_dir = std::move(folders.server);
}

Work InstallerForm::open() {
    m_phase = Phase::loading;
    return Work::load_offer;
}

void InstallerForm::offer_loaded(Result<Offer> offer) {
    // Only one load runs at a time, since retry() and set_generation() are refused while loading,
    // so an accepted result belongs to the current generation.
    if (m_phase != Phase::loading) {
        return;
    }
    if (!offer) {
        // An earlier offer stays in m_offer, so after a failed change of generation the list of
        // generations is still there to choose from.
        m_phase = Phase::load_failed;
        m_error = offer.error().message();
        return;
    }
    m_offer = std::move(*offer);
    m_error.clear();
    m_phase = Phase::ready;
    // Both fits need the new m_offer. A choice that the new lists still contain survives the
    // reload.
    fit_game_version();
    fit_loader_version();
}

Work InstallerForm::retry() {
    if (m_phase != Phase::load_failed) {
        return Work::none;
    }
    m_error.clear();
    m_phase = Phase::loading;
    return Work::load_offer;
}

bool InstallerForm::editable() const {
    return m_phase == Phase::ready || m_phase == Phase::done || m_phase == Phase::failed;
}

// The common end of every setter. It does not check the phase, so callers must do that first.
Work InstallerForm::change() {
    m_phase = Phase::ready;
    m_error.clear();
    m_progress_text.clear();
    m_percent = 0;
    return Work::none;
}

Work InstallerForm::set_kind(ui::InstallKind kind) {
    if (!editable()) {
        return Work::none;
    }
    m_choices.kind = kind;
    // A version mapped for one side only leaves the list of the other.
    fit_game_version();
    return change();
}

Work InstallerForm::set_loader(net::LoaderType loader) {
    // Picking the current loader again must not reset its version or leave done or failed.
    if (!editable() || loader == m_choices.loader) {
        return Work::none;
    }
    m_choices.loader = loader;
    // The loaders number their versions independently: start again from the newest stable one.
    m_choices.loader_version.clear();
    fit_loader_version();
    return change();
}

Work InstallerForm::set_game_version(std::string id) {
    // Only an id that is in the list now is taken, so a stale selection in the view cannot get
    // into the request.
    if (!editable() || !contains(game_version_choices(), id)) {
        return Work::none;
    }
    m_choices.game_version = std::move(id);
    return change();
}

Work InstallerForm::set_show_snapshots(bool on) {
    if (!editable()) {
        return Work::none;
    }
    m_choices.show_snapshots = on;
    // Turning snapshots off while one is chosen moves the choice to the first listed release.
    fit_game_version();
    return change();
}

Work InstallerForm::set_loader_version(std::string version) {
    if (!editable() || !contains(loader_version_choices(), version)) {
        return Work::none;
    }
    m_choices.loader_version = std::move(version);
    return change();
}

Work InstallerForm::set_show_all_loader_versions(bool on) {
    if (!editable()) {
        return Work::none;
    }
    m_choices.show_all_loader_versions = on;
    fit_loader_version();
    return change();
}

Work InstallerForm::set_generation(net::Generation generation) {
    // Also after a failed load: a generation that the services do not serve must not trap the
    // player in Retry.
    const bool changeable = editable() || m_phase == Phase::load_failed;
    if (!changeable || generation == m_choices.generation) {
        return Work::none;
    }
    m_choices.generation = generation;
    // Clears the old outcome, but also sets ready, so the phase has to be set after this call.
    change();
    // The versions of another generation come from its own endpoints.
    m_phase = Phase::loading;
    return Work::load_offer;
}

Work InstallerForm::set_include_plix(bool on) {
    if (!editable()) {
        return Work::none;
    }
    m_choices.include_plix = on;
    return change();
}

Work InstallerForm::set_create_profile(bool on) {
    if (!editable()) {
        return Work::none;
    }
    m_choices.create_profile = on;
    return change();
}

Work InstallerForm::set_instance_form(InstanceForm form) {
    if (!editable()) {
        return Work::none;
    }
    m_choices.instance_form = form;
    return change();
}

Work InstallerForm::set_download_server_jar(bool on) {
    if (!editable()) {
        return Work::none;
    }
    m_choices.download_server_jar = on;
    return change();
}

Work InstallerForm::set_dir(std::string dir) {
    if (!editable()) {
        return Work::none;
    }
    dir_of(m_choices.kind) = std::move(dir);
    return change();
}

Work InstallerForm::install() {
    if (!can_install()) {
        return Work::none;
    }
    // Wipes the text and percentage of an earlier install before the new one starts; the phase is
    // overwritten next.
    change();
    m_phase = Phase::installing;
    m_progress_text = i18n::translate("gui.info.starting");
    return Work::install;
}

void InstallerForm::progress(const ProgressUpdate& update) {
    if (m_phase != Phase::installing) {
        return;
    }
    m_progress_text = update.text;
    m_percent = percent_of(update.fraction);
}

void InstallerForm::install_finished(const Result<actions::InstallationResult>& result) {
    if (m_phase != Phase::installing) {
        return;
    }
    if (!result) {
        m_phase = Phase::failed;
        m_error = result.error().message();
        return;
    }
    m_phase = Phase::done;
    m_percent = 100;
    // The choices were locked while installing, so dir() is still the folder that request() handed
    // out.
    m_installed_folder = dir();
}

// An empty version means that its list had no entry to choose; the folder can be empty because the
// player cleared it.
bool InstallerForm::can_install() const {
    return editable() && !m_choices.game_version.empty() && !m_choices.loader_version.empty() &&
           !dir().empty();
}

std::vector<std::string> InstallerForm::game_version_choices() const {
    std::vector<std::string> ids;
    if (!m_offer) {
        return ids;
    }
    const net::meta::Side side = ui::install_side(m_choices.kind);
    for (const net::MinecraftVersion& version : m_offer->minecraft.versions) {
        // Both tests must hold: a release without a mapping for the side is left out, and so is a
        // mapped version of another type while snapshots are off.
        if ((m_choices.show_snapshots || version.type == "release") &&
            mapped_for(m_offer->minecraft, version.id, side)) {
            ids.push_back(version.id);
        }
    }
    return ids;
}

std::vector<std::string> InstallerForm::loader_version_choices() const {
    std::vector<std::string> versions;
    if (!m_offer) {
        return versions;
    }
    auto found = m_offer->loader_versions.find(m_choices.loader);
    if (found == m_offer->loader_versions.end()) {
        return versions;
    }
    for (const net::LoaderVersion& version : found->second) {
        if (m_choices.show_all_loader_versions || version.is_stable()) {
            versions.push_back(version.version);
        }
    }
    // A loader without a stable version yet is still installable: offer all of them.
    if (versions.empty() && !m_choices.show_all_loader_versions) {
        for (const net::LoaderVersion& version : found->second) {
            versions.push_back(version.version);
        }
    }
    return versions;
}

std::vector<net::Generation> InstallerForm::generation_choices() const {
    std::vector<net::Generation> generations;
    if (!m_offer) {
        return generations;
    }
    // With latest = 3 the list is absent, 1, 2, 3; with latest = 0 it holds the absent entry
    // alone.
    generations.emplace_back();
    for (std::uint32_t n = 1; n <= m_offer->generations.latest; ++n) {
        generations.emplace_back(n);
    }
    return generations;
}

std::uint32_t InstallerForm::stable_generation() const {
    return m_offer ? m_offer->generations.stable : 0;
}

const std::string& InstallerForm::dir() const {
    switch (m_choices.kind) {
        case ui::InstallKind::client:
            return m_choices.client_dir;
        case ui::InstallKind::mmc:
            return m_choices.mmc_dir;
        case ui::InstallKind::server:
            break;
    }
    return m_choices.server_dir;
}

// The writable twin of dir(), for any kind; the two must map kinds to folders alike.
std::string& InstallerForm::dir_of(ui::InstallKind kind) {
    switch (kind) {
        case ui::InstallKind::client:
            return m_choices.client_dir;
        case ui::InstallKind::mmc:
            return m_choices.mmc_dir;
        case ui::InstallKind::server:
            break;
    }
    return m_choices.server_dir;
}

// Fills the options of all three kinds whatever the chosen kind is; only the folder is picked by
// kind.
ui::InstallRequest InstallerForm::request() const {
    ui::InstallRequest request;
    request.kind = m_choices.kind;
    request.game_version = m_choices.game_version;
    request.loader = m_choices.loader;
    request.loader_version = m_choices.loader_version;
    request.generation = m_choices.generation;
    request.dir = util::path_from_utf8(dir());
    request.include_plix =
        m_choices.include_plix ? actions::IncludePlix::yes : actions::IncludePlix::no;
    request.client.generate_profile =
        m_choices.create_profile ? actions::GenerateProfile::yes : actions::GenerateProfile::no;
    request.mmc.generate_zip = m_choices.instance_form == InstanceForm::zip
                                   ? actions::GenerateZip::yes
                                   : actions::GenerateZip::no;
    request.mmc.copy_profile_path = actions::CopyProfilePath::no;
    request.server.download_minecraft = m_choices.download_server_jar
                                            ? actions::DownloadMinecraft::yes
                                            : actions::DownloadMinecraft::no;
    return request;
}

// After a failure this gives just a general line; the message of the failure itself is in error().
std::string InstallerForm::status_text() const {
    switch (m_phase) {
        case Phase::loading:
            return i18n::translate("gui.info.loading");
        case Phase::load_failed:
            return i18n::translate("gui.error.offer_failed");
        case Phase::ready:
            return i18n::translate("gui.info.ready");
        case Phase::installing:
            return m_progress_text;
        case Phase::done:
            return i18n::translate("gui.info.installed", {{"url", std::string(k_mod_page_url)}});
        case Phase::failed:
            return i18n::translate("gui.error.install_failed");
    }
    return {};
}

// Keeps the choice while the list still has it, otherwise takes the first entry, or empty text
// when there is none. With a list of A and B, a chosen B stays and a chosen C becomes A.
void InstallerForm::fit_game_version() {
    const auto ids = game_version_choices();
    if (!contains(ids, m_choices.game_version)) {
        m_choices.game_version = ids.empty() ? std::string() : ids.front();
    }
}

// The same rule for the loader's versions. An emptied choice is in no list, so after set_loader()
// this lands on the first entry.
void InstallerForm::fit_loader_version() {
    const auto versions = loader_version_choices();
    if (!contains(versions, m_choices.loader_version)) {
        m_choices.loader_version = versions.empty() ? std::string() : versions.front();
    }
}

}  // namespace pellaro::gui

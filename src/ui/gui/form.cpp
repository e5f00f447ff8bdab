/*
 * Keeps the window's choices and its phase, and starts no work itself: an action returns a Work
 * value that tells the caller what to run, and the outcome comes back through methods such as
 * offer_loaded(), progress() and folder_looked(). Loading ends in ready or load_failed, a job in
 * done or failed, and an accepted edit leads back to ready or, for a new source of versions, to
 * loading. Outcomes are checked against the phase or a ticket, so late ones are dropped. Nothing
 * here locks, so calls must not overlap.
 */
#include "ui/gui/form.hpp"

#include <algorithm>
#include <cmath>

#include "actions/client/profiles.hpp"
#include "i18n/i18n.hpp"
#include "ui/gui/folder_texts.hpp"
#include "util/utf8.hpp"
#include "version.hpp"

namespace pellaro::gui {
namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// The folder field of `kind` (each kind keeps its own), of const or changeable choices alike.
template <typename SomeChoices>
auto& folder_of(SomeChoices& choices, ui::InstallKind kind) {
    // Returns a reference into `choices`: set_dir() writes through it and dir() reads through the
    // const form.
    switch (kind) {
        case ui::InstallKind::client:
            return choices.client_dir;
        case ui::InstallKind::mmc:
            return choices.mmc_dir;
        case ui::InstallKind::server:
            break;
    }
    return choices.server_dir;
}

int percent_of(float fraction) {
    // Written as a negation so that NaN gives 0 too, like zero and negative fractions. Below,
    // rounding down keeps 0.999 at 99, and anything above 1 is capped at 100, so the cast stays in
    // range.
    if (!(fraction > 0.0F)) {
        return 0;
    }
    return static_cast<int>(std::min(100.0F, std::floor(fraction * 100.0F)));
}

}  // namespace

InstallerForm::InstallerForm(ui::DefaultFolders folders) {
    m_choices.client_dir = std::move(folders.client);
    m_choices.mmc_dir = std::move(folders.mmc);
    m_choices.server_dir = std::move(folders.server);
}

Work InstallerForm::open() {
    m_phase = Phase::loading;
    return Work::load_offer;
}

// Checks an outcome against the phase that waits for it. An outcome nobody waits for changes
// nothing; an error moves to `failed` and keeps its message. On success the phase is left alone,
// and the caller must set the next one.
template <typename T>
bool InstallerForm::succeeded(Phase awaited, const Result<T>& outcome, Phase failed) {
    if (m_phase != awaited) {
        return false;
    }
    if (!outcome) {
        m_phase = failed;
        m_error = outcome.error().message();
        return false;
    }
    return true;
}

void InstallerForm::offer_loaded(Result<Offer> offer) {
    if (!succeeded(Phase::loading, offer, Phase::load_failed)) {
        return;
    }
    m_offer = std::move(*offer);
    m_error.clear();
    m_phase = Phase::ready;
    // Has to follow the assignment of m_offer, because the choices are read from it. A selection
    // that the new offer still lists is kept.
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

// A finished or failed job leaves the form editable, so the next one can be set up at once;
// loading and installing lock it.
bool InstallerForm::editable() const {
    return m_phase == Phase::ready || m_phase == Phase::done || m_phase == Phase::failed;
}

// The common path of the simple setters: nothing is touched while the form is locked, otherwise
// `apply` runs and the traces of the last job are cleared.
template <typename Edit>
Work InstallerForm::edit(Edit apply) {
    if (!editable()) {
        return Work::none;
    }
    apply();
    return change();
}

// Accepts only an item that is on offer now, so a stale entry from the window cannot become the
// choice. `chosen` is a field of m_choices, written only if the form is editable.
Work InstallerForm::pick(const std::vector<std::string>& choices, std::string& chosen,
                         std::string item) {
    if (!contains(choices, item)) {
        return Work::none;
    }
    return edit([&] { chosen = std::move(item); });
}

// The flag is set before `fit` runs, because `fit` rebuilds the list with it. Turning snapshots
// off while one is chosen therefore moves the choice to the first version still listed.
Work InstallerForm::filter(bool& shown, bool on, void (InstallerForm::*fit)()) {
    return edit([&] {
        shown = on;
        (this->*fit)();
    });
}

// Sets the phase to ready in every case. Callers that need another phase must set it after this
// call, as set_generation(), set_bundle() and start() do.
Work InstallerForm::change() {
    m_phase = Phase::ready;
    m_error.clear();
    m_progress_text.clear();
    m_percent = 0;
    return Work::none;
}

Work InstallerForm::set_kind(ui::InstallKind kind) {
    return edit([&] {
        m_choices.kind = kind;
        // A version mapped for one side only leaves the list of the other.
        fit_game_version();
    });
}

Work InstallerForm::set_loader(net::LoaderType loader) {
    // Choosing the same loader again is no change and must not clear the chosen version.
    if (!editable() || loader == m_choices.loader) {
        return Work::none;
    }
    m_choices.loader = loader;
    // The loaders number their versions independently: start again from the newest stable one.
    m_choices.loader_version.clear();
    // With the version cleared, this takes the first one offered for the new loader, or leaves it
    // empty when there is none.
    fit_loader_version();
    return change();
}

Work InstallerForm::set_game_version(std::string id) {
    return pick(game_version_choices(), m_choices.game_version, std::move(id));
}

Work InstallerForm::set_show_snapshots(bool on) {
    return filter(m_choices.show_snapshots, on, &InstallerForm::fit_game_version);
}

Work InstallerForm::set_loader_version(std::string version) {
    return pick(loader_version_choices(), m_choices.loader_version, std::move(version));
}

Work InstallerForm::set_show_all_loader_versions(bool on) {
    return filter(m_choices.show_all_loader_versions, on, &InstallerForm::fit_loader_version);
}

Work InstallerForm::set_generation(net::Generation generation) {
    // Also after a failed load: a generation that the services do not serve must not trap the
    // player in Retry.
    const bool changeable = editable() || m_phase == Phase::load_failed;
    if (!changeable || generation == m_choices.generation) {
        return Work::none;
    }
    m_choices.generation = generation;
    // Called only for its clearing; its ready phase is replaced by loading just below. The old
    // offer stays until offer_loaded() brings the new one and fits the choices to it.
    change();
    // The versions of another generation come from its own endpoints.
    m_phase = Phase::loading;
    return Work::load_offer;
}

Work InstallerForm::set_bundle(std::string file) {
    const bool changeable = editable() || m_phase == Phase::load_failed;
    if (!changeable || file == m_choices.bundle) {
        return Work::none;
    }
    m_choices.bundle = std::move(file);
    change();
    // What the folder holds is asked of the new source too.
    m_look_wanted = true;
    // Together with m_look_wanted this discards the old source's answer, and folder_looked() will
    // refuse one that is still under way.
    m_look.reset();
    m_phase = Phase::loading;
    return Work::load_offer;
}

Work InstallerForm::set_include_plix(bool on) {
    return edit([&] { m_choices.include_plix = on; });
}

Work InstallerForm::set_create_profile(bool on) {
    return edit([&] { m_choices.create_profile = on; });
}

Work InstallerForm::set_profile_name(std::string name) {
    return edit([&] { m_choices.profile_name = std::move(name); });
}

Work InstallerForm::set_game_dir(std::string dir) {
    return edit([&] { m_choices.game_dir = std::move(dir); });
}

Work InstallerForm::set_instance_form(InstanceForm form) {
    return edit([&] { m_choices.instance_form = form; });
}

Work InstallerForm::set_download_server_jar(bool on) {
    return edit([&] { m_choices.download_server_jar = on; });
}

// Writes only the folder of the current kind, so switching kinds and back brings each folder back
// as it was.
Work InstallerForm::set_dir(std::string dir) {
    return edit([&] { folder_of(m_choices, m_choices.kind) = std::move(dir); });
}

// Clears the previous job's text and error first, then enters the installing phase, which blocks
// edits and further jobs until the job ends. m_job is kept for the closing or failure text.
Work InstallerForm::start(Job job, Work work) {
    change();
    m_phase = Phase::installing;
    m_job = job;
    m_progress_text = i18n::translate("gui.info.starting");
    return work;
}

Work InstallerForm::install() {
    return can_install() ? start(Job::install, Work::install) : Work::none;
}

Work InstallerForm::update() {
    return can_update() ? start(Job::update, Work::update) : Work::none;
}

Work InstallerForm::remove() {
    return can_remove() ? start(Job::remove, Work::remove) : Work::none;
}

// An update that arrives after the job's end must not overwrite the closing state.
void InstallerForm::progress(const ProgressUpdate& update) {
    if (m_phase != Phase::installing) {
        return;
    }
    m_progress_text = update.text;
    m_percent = percent_of(update.fraction);
}

// The shared end of install, update and removal. Returns true only for the awaited outcome when it
// is a success; a failure has then been recorded by succeeded().
template <typename T>
bool InstallerForm::job_ended(const Result<T>& outcome) {
    if (m_phase != Phase::installing) {
        return false;
    }
    // Whatever the outcome, the folder may hold something else now.
    m_look_wanted = true;
    // Dropped on failure as well, since a job can change the folder before it fails. Until a new
    // look arrives, can_update() and can_remove() are false.
    m_look.reset();
    if (!succeeded(Phase::installing, outcome, Phase::failed)) {
        return false;
    }
    m_phase = Phase::done;
    m_percent = 100;
    // Still the folder the job was started with, because it cannot be edited while the phase is
    // installing.
    m_installed_folder = dir();
    return true;
}

void InstallerForm::install_finished(const Result<actions::InstallationResult>& result) {
    job_ended(result);
}

void InstallerForm::update_finished(const Result<ui::FolderUpdate>& result) {
    // The result may be dereferenced only when job_ended() returns true; otherwise it may hold an
    // error.
    if (job_ended(result)) {
        m_updated_text = updated_text(*result);
    }
}

void InstallerForm::removal_finished(const Result<ui::FolderRemoval>& result) {
    job_ended(result);
}

// Asks for a look only when one is due: the folder differs from the last one asked about, or
// m_look_wanted was set. Repeated calls without a change give Work::none, and none is given during
// a job or for an empty folder.
Work InstallerForm::look() {
    if (m_phase == Phase::installing || dir().empty()) {
        return Work::none;
    }
    if (!m_look_wanted && m_looking_at == dir()) {
        return Work::none;
    }
    m_looking_at = dir();
    m_look_wanted = false;
    // Makes answers to earlier looks recognisable: with ticket 1 asked for one folder and ticket 2
    // for the next, a late answer with ticket 1 is dropped.
    ++m_look_ticket;
    return Work::look;
}

void InstallerForm::folder_looked(FolderLook look) {
    // The ticket alone is not enough: after a job or a change of bundle the last ticket still
    // matches until look() is called again, and m_look_wanted marks that answer as outdated.
    if (look.ticket != m_look_ticket || m_look_wanted || m_phase == Phase::installing) {
        return;
    }
    m_look = std::move(look);
}

// A stored look counts only while its folder is the current one; after an edit or a change of kind
// this gives null. The pointer goes into m_look, so it must not be kept across a change of the
// form.
const FolderLook* InstallerForm::looked() const {
    return m_look && m_look->dir == dir() ? &*m_look : nullptr;
}

std::string InstallerForm::installed_text() const {
    if (dir().empty()) {
        return {};
    }
    const FolderLook* look = looked();
    return look != nullptr ? gui::installed_text(*look)
                           : i18n::translate("gui.info.installed_looking");
}

// Needs a look at the current folder with a readable status, so the answer is false while a look
// is still under way.
bool InstallerForm::can_update() const {
    const FolderLook* look = looked();
    return editable() && look != nullptr && look->status && look->status->update_offered();
}

bool InstallerForm::can_remove() const {
    const FolderLook* look = looked();
    return editable() && look != nullptr && look->removal && !look->removal->nothing_to_remove();
}

std::string InstallerForm::removal_question() const {
    // can_remove() has checked that there is a look and that it holds a removal, which makes both
    // dereferences valid.
    return can_remove() ? gui::removal_question(*looked()->removal) : std::string();
}

bool InstallerForm::can_install() const {
    return editable() && !m_choices.game_version.empty() && !m_choices.loader_version.empty() &&
           !dir().empty();
}

std::vector<std::string> InstallerForm::game_version_choices() const {
    if (!m_offer) {
        return {};
    }
    // The window's one box stands for both of the command line's flags: every type, or releases.
    const ui::GameVersionFilter filter =
        m_choices.show_snapshots ? ui::k_every_game_version : ui::GameVersionFilter{};
    // The side follows from the kind of install, which is why set_kind() has to fit the version
    // again.
    return ui::game_version_ids(m_offer->minecraft, filter, ui::install_side(m_choices.kind));
}

std::vector<std::string> InstallerForm::loader_version_choices() const {
    if (!m_offer) {
        return {};
    }
    // A loader that the offer does not list gives no choices, which leaves the version empty and
    // so blocks the install.
    auto found = m_offer->loader_versions.find(m_choices.loader);
    if (found == m_offer->loader_versions.end()) {
        return {};
    }
    return ui::offered_loader_versions(
        found->second, m_choices.show_all_loader_versions ? ui::Betas::shown : ui::Betas::hidden);
}

std::vector<net::Generation> InstallerForm::generation_choices() const {
    std::vector<net::Generation> generations;
    if (!m_offer) {
        return generations;
    }
    // The first entry is a generation without a value, standing for the stable one. With a latest
    // generation of 2 the list is none, 1, 2.
    generations.emplace_back();
    for (std::uint32_t n = 1; n <= m_offer->generations.latest; ++n) {
        generations.emplace_back(n);
    }
    return generations;
}

// Same order and length as generation_choices(), so a position in one list is valid in the other.
std::vector<std::string> InstallerForm::generation_labels() const {
    std::vector<std::string> labels;
    for (const net::Generation& generation : generation_choices()) {
        labels.push_back(
            generation ? std::to_string(*generation)
                       : i18n::translate("gui.info.generation_stable",
                                         {{"generation", std::to_string(stable_generation())}}));
    }
    return labels;
}

// 0 until an offer has been loaded.
std::uint32_t InstallerForm::stable_generation() const {
    return m_offer ? m_offer->generations.stable : 0;
}

const std::string& InstallerForm::dir() const {
    return folder_of(m_choices, m_choices.kind);
}

bool InstallerForm::profile_editable() const {
    return editable() && m_choices.kind == ui::InstallKind::client && m_choices.create_profile;
}

std::string InstallerForm::default_profile_name() const {
    if (m_choices.game_version.empty()) {
        return {};
    }
    // Only the id is filled in, as the form knows no more of the version. Without a chosen
    // generation the stable one is used for the name.
    net::MinecraftVersion version;
    version.id = m_choices.game_version;
    return actions::client::profile_name(m_choices.generation.value_or(stable_generation()),
                                         m_choices.loader, version);
}

// Fills the options of every kind, whichever is chosen; request.kind tells which install is meant.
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
    // An empty name is not passed on, so the request keeps its default. The same goes for an empty
    // game folder below, and both are left out when no profile is created.
    if (m_choices.create_profile && !m_choices.profile_name.empty()) {
        request.client.profile.name = m_choices.profile_name;
    }
    if (m_choices.create_profile && !m_choices.game_dir.empty()) {
        request.client.profile.game_dir = util::path_from_utf8(m_choices.game_dir);
    }
    request.mmc.generate_zip = m_choices.instance_form == InstanceForm::zip
                                   ? actions::GenerateZip::yes
                                   : actions::GenerateZip::no;
    request.mmc.copy_profile_path = actions::CopyProfilePath::no;
    if (!m_choices.bundle.empty()) {
        request.bundle.from = util::path_from_utf8(m_choices.bundle);
    }
    request.server.download_minecraft = m_choices.download_server_jar
                                            ? actions::DownloadMinecraft::yes
                                            : actions::DownloadMinecraft::no;
    return request;
}

std::string InstallerForm::status_text() const {
    // The phases return from within the switch; the empty text after it covers only a value
    // outside the enumeration.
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
            return done_text();
        case Phase::failed:
            return i18n::translate(m_job == Job::install  ? "gui.error.install_failed"
                                   : m_job == Job::update ? "gui.error.update_failed"
                                                          : "gui.error.remove_failed");
    }
    return {};
}

std::string InstallerForm::done_text() const {
    switch (m_job) {
        case Job::install:
            return i18n::translate("gui.info.installed", {{"url", std::string(k_mod_page_url)}});
        case Job::update:
            return m_updated_text;
        case Job::remove:
            break;
    }
    return i18n::translate("gui.info.removed");
}

// Keeps a choice that is still listed, otherwise takes the first entry. An empty list gives an
// empty choice, for which can_install() is false.
void InstallerForm::fit_game_version() {
    const auto ids = game_version_choices();
    if (!contains(ids, m_choices.game_version)) {
        m_choices.game_version = ids.empty() ? std::string() : ids.front();
    }
}

// The same rule for the loader version; it depends on the loader and the beta box, not on the kind
// of install.
void InstallerForm::fit_loader_version() {
    const auto versions = loader_version_choices();
    if (!contains(versions, m_choices.loader_version)) {
        m_choices.loader_version = versions.empty() ? std::string() : versions.front();
    }
}

}  // namespace pellaro::gui

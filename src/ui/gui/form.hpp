#pragma once
// The installer window without its windows: what the player has chosen, what there is to choose
// from, what the chosen folder already holds, and where the window stands (loading → ready →
// installing → done or failed). The view shows what this model says, forwards every change of a
// control to it, and carries out the work that a transition asks for (loading the offer, looking
// at the folder, running an install, an update or a removal) on a worker thread, feeding the
// outcome back. Platform-free; used from the window's thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "progress.hpp"
#include "ui/gui/background.hpp"
#include "ui/gui/offer.hpp"
#include "ui/install_request.hpp"
#include "ui/locations.hpp"

namespace pellaro::gui {

enum class Phase {
    loading,      // the offer is being fetched; nothing can be chosen yet
    load_failed,  // the offer could not be fetched: a message and Retry
    ready,        // choose and install
    installing,   // a job runs (job()): every choice is locked; progress is shown
    done,         // the job ended well: the closing text and Open folder; choices can change again
    failed,       // the installer's error is shown; choices can change again
};

enum class InstanceForm { zip, folder };

// The player's choices. The version texts are ids from the offer's lists (empty when the list
// has none).
struct Choices {
    ui::InstallKind kind = ui::InstallKind::client;
    net::LoaderType loader = net::LoaderType::fabric;
    std::string game_version;
    bool show_snapshots = false;  // every supported version, not only releases
    std::string loader_version;
    bool show_all_loader_versions = false;  // betas too, not only stable versions
    net::Generation generation;             // absent: the stable generation
    bool include_plix = true;
    bool create_profile = true;  // client
    // The launcher profile's name and game folder (client, with create_profile); empty: the
    // installer's defaults.
    std::string profile_name;
    std::string game_dir;
    InstanceForm instance_form = InstanceForm::zip;  // mmc
    bool download_server_jar = true;                 // server
    std::string client_dir;
    std::string mmc_dir;
    std::string server_dir;
    // The bundle file every answer comes from (lists and installs alike); empty: the services.
    std::string bundle;
};

// What the view must start after a transition.
enum class Work { none, load_offer, look, install, update, remove };

// What the installing phase runs.
enum class Job { install, update, remove };

class InstallerForm {
  public:
    explicit InstallerForm(ui::DefaultFolders folders);

    // --- Transitions. Each answers the work to start (load_offer: start_loading(generation(),
    // bundle());
    // look: start_looking(dir()); install: start_install(request()); update: start_update(dir());
    // remove: start_removal(dir())). Changes outside ready, done and failed are ignored.

    // The window has opened: loading.
    Work open();
    // The offer has been fetched (ready, with every choice fitted to it) or not (load_failed).
    void offer_loaded(Result<Offer> offer);
    // load_failed → loading.
    Work retry();
    // Choices. A change in done or failed goes back to ready.
    Work set_kind(ui::InstallKind kind);
    Work set_loader(net::LoaderType loader);
    Work set_game_version(std::string id);
    Work set_show_snapshots(bool on);
    Work set_loader_version(std::string version);
    Work set_show_all_loader_versions(bool on);
    // A different generation needs the offer of that generation: loading. Also allowed after a
    // failed load.
    Work set_generation(net::Generation generation);
    // Another bundle file (empty: the services again): the offer is loaded from it, so loading;
    // also allowed after a failed load. The same file again changes nothing.
    Work set_bundle(std::string file);
    Work set_include_plix(bool on);
    Work set_create_profile(bool on);
    Work set_profile_name(std::string name);
    Work set_game_dir(std::string dir);
    Work set_instance_form(InstanceForm form);
    Work set_download_server_jar(bool on);
    // The folder of the current kind; each kind keeps its own.
    Work set_dir(std::string dir);
    // Install (when can_install()): installing.
    Work install();
    // One update from the running install.
    void progress(const ProgressUpdate& update);
    // The install has ended: done or failed.
    void install_finished(const Result<actions::InstallationResult>& result);
    // Whether the folder of the current kind is to be looked at: it is not the one last looked
    // at, or a job has run in it since. Answers Work::look once for each, outside installing.
    Work look();
    // The number that the look Work::look asked for carries (start_looking()).
    std::uint64_t look_ticket() const { return m_look_ticket; }
    // The look at a folder has ended; one of an earlier ticket is dropped.
    void folder_looked(FolderLook look);
    // Update (when can_update()): installing, every install in the folder to its newest loader.
    Work update();
    // Remove (when can_remove(); the view asks removal_question() first): installing.
    Work remove();
    void update_finished(const Result<ui::FolderUpdate>& result);
    void removal_finished(const Result<ui::FolderRemoval>& result);

    // --- What the view shows.
    Phase phase() const { return m_phase; }
    const Choices& choices() const { return m_choices; }
    // Whether the choices can be changed (ready, done, failed).
    bool editable() const;
    bool can_install() const;
    // The game versions to list for the kind's side (releases unless show_snapshots), in the
    // service's order.
    std::vector<std::string> game_version_choices() const;
    // The loader versions of the chosen loader, newest first: the stable ones unless
    // show_all_loader_versions (all when none is stable).
    std::vector<std::string> loader_version_choices() const;
    // The generations to offer: absent (the stable one) first, then every number up to the
    // latest; none before an offer has loaded.
    std::vector<net::Generation> generation_choices() const;
    // What the list shows for generation_choices(), in the same order, translated: the stable
    // one with the number it stands for, the others by their number.
    std::vector<std::string> generation_labels() const;
    const std::string& dir() const;
    // Whether the launcher profile's name and game folder can be changed: editable, for the
    // client, while a profile is to be made.
    bool profile_editable() const;
    // The name the profile gets when none is typed, for the chosen versions and generation;
    // empty before a game version is chosen.
    std::string default_profile_name() const;
    // The request that Install runs. The profile's name and game folder go with it only while a
    // profile is to be made; the installer checks them.
    ui::InstallRequest request() const;
    // The generation the offer is loaded for.
    net::Generation generation() const { return m_choices.generation; }
    // The bundle file the offer is loaded from; empty: the services.
    const std::string& bundle() const { return m_choices.bundle; }
    // The stable generation of the loaded offer (0 before it is loaded).
    std::uint32_t stable_generation() const;
    // The line under the choices, translated: loading, the last progress text, the closing text
    // or the failure.
    std::string status_text() const;
    // The error of load_failed or failed, as the installer gave it; empty otherwise.
    const std::string& error() const { return m_error; }
    // Progress from 0 to 100.
    int progress_percent() const { return m_percent; }
    // The folder that Open folder shows after a job.
    std::string installed_folder() const { return m_installed_folder; }
    // What installing runs, or ran last.
    Job job() const { return m_job; }
    // What the folder holds, translated: a line for each install found there and whether it has
    // an update, none found, or that it is being looked at; empty without a folder.
    std::string installed_text() const;
    // Whether an update would change an install in the folder (editable, once it is looked at).
    bool can_update() const;
    // Whether the folder holds something that a removal takes (editable, once it is looked at).
    bool can_remove() const;
    // The question to ask before remove(), translated; empty unless can_remove().
    std::string removal_question() const;

  private:
    // Whether the outcome of the work awaited in phase `awaited` arrived in it and succeeded; a
    // failure moves to `failed` and keeps its error. Outside `awaited`: ignored.
    template <typename T>
    bool succeeded(Phase awaited, const Result<T>& outcome, Phase failed);
    // A change of the choices: ignored unless editable(), then back to ready.
    template <typename Edit>
    Work edit(Edit apply);
    // Sets `chosen` to `item` when the list offers it; otherwise ignored.
    Work pick(const std::vector<std::string>& choices, std::string& chosen, std::string item);
    // Sets a list's filter, then fits the choice of that list to what it now shows.
    Work filter(bool& shown, bool on, void (InstallerForm::*fit)());
    Work change();
    // Starts a job in installing.
    Work start(Job job, Work work);
    // Whether the job's outcome arrived in installing and succeeded (then: done); either way
    // the folder is to be looked at again.
    template <typename T>
    bool job_ended(const Result<T>& outcome);
    // The closing text of the job that ended well.
    std::string done_text() const;
    // The look at dir(), when it has arrived.
    const FolderLook* looked() const;
    void fit_game_version();
    void fit_loader_version();

    Phase m_phase = Phase::loading;
    Choices m_choices;
    std::optional<Offer> m_offer;
    std::string m_error;
    std::string m_progress_text;
    int m_percent = 0;
    std::string m_installed_folder;
    Job m_job = Job::install;
    std::string m_updated_text;       // the closing text of the last update
    std::string m_looking_at;         // the folder last asked to be looked at
    std::uint64_t m_look_ticket = 0;  // of the look last asked for
    bool m_look_wanted = true;        // looked at again even if it is the same folder
    std::optional<FolderLook> m_look;
};

}  // namespace pellaro::gui

// The window's model: its phases, the choices it offers and resets, and the request it builds.
#include "ui/gui/form.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "i18n/i18n.hpp"
#include "util/utf8.hpp"
#include "version.hpp"

namespace pellaro::gui {
namespace {

namespace fs = std::filesystem;
using ui::InstallKind;

// Fills in the id and the type, which are what the tests here vary; the other fields keep their
// defaults.
net::MinecraftVersion game(std::string id, std::string type) {
    net::MinecraftVersion version;
    version.id = std::move(id);
    version.type = std::move(type);
    return version;
}

net::LoaderVersion loader(std::string version, bool stable) {
    net::LoaderVersion entry;
    entry.version = std::move(version);
    entry.stable = stable;
    return entry;
}

// 1.3.2 is mapped for the client only, 1.2.5 and b1.7.3 for the server only.
Offer small_offer() {
    Offer offer;
    // The latest generation is 3 and the stable one is 2. They differ so that a test can tell a
    // list that runs up to the latest from a default that follows the stable one.
    offer.generations = {3, 2};
    // Newest first, the order in which the form is expected to offer them.
    offer.minecraft.versions = {game("1.14.4", "release"), game("18w50a", "snapshot"),
                                game("1.3.2", "release"), game("1.2.5", "release"),
                                game("b1.7.3", "old_beta")};
    // A plain key maps the version for both sides, a key ending in "-client" or "-server" for that
    // side alone. So 1.14.4 can be chosen for every kind, while 1.3.2 disappears from the server's
    // list.
    for (const char* key : {"1.14.4", "18w50a", "1.3.2-client", "1.2.5-server", "b1.7.3-server"}) {
        net::IntermediaryVersion intermediary;
        intermediary.version = key;
        offer.minecraft.intermediary_versions.emplace(key, intermediary);
    }
    // The newest entry is a beta on purpose: a default that simply took the first entry would give
    // 0.17.0-beta.1 instead of 0.16.5.
    offer.loader_versions[net::LoaderType::fabric] = {
        loader("0.17.0-beta.1", false), loader("0.16.5", true), loader("0.16.4", true)};
    offer.loader_versions[net::LoaderType::quilt] = {loader("0.20.0-beta.2", false),
                                                     loader("0.19.1", true)};
    return offer;
}

// In this order: the folder for the client, for an instance and for the server.
ui::DefaultFolders folders() {
    return {"/home/p/.minecraft", "/home/p/Desktop", "/home/p/Desktop/server"};
}

// A form with the small offer loaded.
InstallerForm ready_form() {
    // Takes the same path as the window does, from open() to the loaded offer, because an offer is
    // taken while the form is loading. The work that open() asks for is ignored, since the test
    // supplies the answer itself.
    InstallerForm form(folders());
    form.open();
    form.offer_loaded(small_offer());
    return form;
}

// Builds the failed outcome of an install, as a job would hand it to install_finished().
Result<actions::InstallationResult> failure(std::string message) {
    return std::unexpected(InstallerError(std::move(message)));
}

// The player's actions and the work's outcomes, by name, so that the table below reads as the
// story it tells. An outcome starts no work of its own.
Work open_window(InstallerForm& f) {
    return f.open();
}
Work press_install(InstallerForm& f) {
    return f.install();
}
Work press_retry(InstallerForm& f) {
    return f.retry();
}
Work choose_client(InstallerForm& f) {
    return f.set_kind(InstallKind::client);
}
Work choose_mmc(InstallerForm& f) {
    return f.set_kind(InstallKind::mmc);
}
Work choose_server(InstallerForm& f) {
    return f.set_kind(InstallKind::server);
}
Work choose_generation_2(InstallerForm& f) {
    return f.set_generation(2U);
}
Work choose_stable_generation(InstallerForm& f) {
    return f.set_generation(std::nullopt);
}
Work offer_arrives(InstallerForm& f) {
    f.offer_loaded(small_offer());
    return Work::none;
}
Work offer_fails(InstallerForm& f) {
    // The failure takes the place of the offer, so the same call serves both outcomes of loading.
    f.offer_loaded(fail("offline"));
    return Work::none;
}
Work progress_arrives(InstallerForm& f) {
    f.progress({0.4F, "Fetching"});
    return Work::none;
}
Work install_succeeds(InstallerForm& f) {
    f.install_finished(actions::InstallationResult::installed);
    return Work::none;
}
Work install_fails(InstallerForm& f) {
    f.install_finished(failure("disk full"));
    return Work::none;
}

// One row of the phase table. `act` is a plain function pointer, which is why the actions above
// are named functions that all take the form and return the work.
struct Step {
    std::string name;
    Work (*act)(InstallerForm&);
    Phase phase;  // where the form stands after the step
    Work work;    // what the step asks the view to start
};

// The steps share one form, so each starts from the phase the one before it left behind, and
// moving a row changes what the rows after it mean. The expectations do not stop the run; the
// trace names the step that failed.
void run_steps(InstallerForm& form, const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.act(form), step.work);
        EXPECT_EQ(form.phase(), step.phase);
    }
}

TEST(InstallerForm, PhasesFollowLoadingInstallingAndTheirOutcomes) {
    // Actions that do not fit the phase ask for no work and leave the phase as it was, such as a
    // second install or an offer that arrives during one. Choosing generation 2 loads again
    // although 2 is also the stable generation: a number and "stable" are different choices. After
    // a failed load the kind cannot be changed, but the generation can, since that is a way to a
    // list that loads.
    const std::vector<Step> steps = {
        {"open", open_window, Phase::loading, Work::load_offer},
        {"install while loading", press_install, Phase::loading, Work::none},
        {"kind while loading", choose_server, Phase::loading, Work::none},
        {"load fails", offer_fails, Phase::load_failed, Work::none},
        {"install without an offer", press_install, Phase::load_failed, Work::none},
        {"retry", press_retry, Phase::loading, Work::load_offer},
        {"loaded", offer_arrives, Phase::ready, Work::none},
        {"retry when nothing failed", press_retry, Phase::ready, Work::none},
        {"install", press_install, Phase::installing, Work::install},
        {"install twice", press_install, Phase::installing, Work::none},
        {"generation while installing", choose_generation_2, Phase::installing, Work::none},
        {"late offer while installing", offer_fails, Phase::installing, Work::none},
        {"progress", progress_arrives, Phase::installing, Work::none},
        {"installed", install_succeeds, Phase::done, Work::none},
        {"a change after success", choose_mmc, Phase::ready, Work::none},
        {"install again", press_install, Phase::installing, Work::install},
        {"install fails", install_fails, Phase::failed, Work::none},
        {"install after a failure", press_install, Phase::installing, Work::install},
        {"fails again", install_fails, Phase::failed, Work::none},
        {"another generation", choose_generation_2, Phase::loading, Work::load_offer},
        {"that generation cannot be loaded", offer_fails, Phase::load_failed, Work::none},
        {"other choices wait for the lists", choose_client, Phase::load_failed, Work::none},
        {"back to the stable generation", choose_stable_generation, Phase::loading,
         Work::load_offer},
    };
    InstallerForm form(folders());
    run_steps(form, steps);
}

TEST(InstallerForm, ChoicesStartAtTheDefaultsOfTheOffer) {
    InstallerForm loading(folders());
    // Opened but without an answer yet: there is nothing to choose from, so the lists are empty
    // and installing is not possible.
    loading.open();
    EXPECT_TRUE(loading.game_version_choices().empty());
    EXPECT_TRUE(loading.generation_choices().empty());
    EXPECT_FALSE(loading.can_install());

    InstallerForm form = ready_form();
    // A reference into the form, so it shows the form's current choices at each expectation below.
    const Choices& c = form.choices();
    EXPECT_EQ(c.kind, InstallKind::client);
    EXPECT_EQ(c.loader, net::LoaderType::fabric);
    // Releases for the client's side, newest first; the newest stable loader.
    EXPECT_EQ(form.game_version_choices(), (std::vector<std::string>{"1.14.4", "1.3.2"}));
    EXPECT_EQ(c.game_version, "1.14.4");
    EXPECT_EQ(form.loader_version_choices(), (std::vector<std::string>{"0.16.5", "0.16.4"}));
    EXPECT_EQ(c.loader_version, "0.16.5");
    EXPECT_EQ(c.generation, std::nullopt);
    // The empty entry stands for the stable generation and comes first, followed by each number
    // from 1 up to the latest, 3. The stable generation is therefore offered twice, once as
    // "stable" and once as the number 2.
    EXPECT_EQ(form.generation_choices(), (std::vector<net::Generation>{std::nullopt, 1U, 2U, 3U}));
    EXPECT_EQ(form.stable_generation(), 2U);
    EXPECT_TRUE(c.include_plix);
    EXPECT_TRUE(c.create_profile);
    EXPECT_EQ(c.instance_form, InstanceForm::zip);
    EXPECT_TRUE(c.download_server_jar);
    EXPECT_EQ(form.dir(), "/home/p/.minecraft");
    EXPECT_TRUE(form.can_install());
}

TEST(InstallerForm, GenerationLabelsNameTheStableOneByItsNumber) {
    InstallerForm loading(folders());
    loading.open();
    EXPECT_TRUE(loading.generation_labels().empty());

    struct Case {
        std::string locale;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"en", {"Stable (2)", "1", "2", "3"}},
        {"de", {"Stabil (2)", "1", "2", "3"}},
    };
    // One form serves both languages: the labels are made when asked for, in the locale set at
    // that moment, and not kept from when the offer was loaded.
    const InstallerForm form = ready_form();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        i18n::set_locale(c.locale);
        EXPECT_EQ(form.generation_labels(), c.want);
    }
    // The locale is shared by the whole process, so it is put back for the tests that run after
    // this one.
    i18n::set_locale("en");
}

TEST(InstallerForm, ListsFollowTheSideAndTheFilters) {
    struct Case {
        InstallKind kind;
        bool snapshots;
        std::vector<std::string> want;
    };
    // Two filters work together: the side a version is mapped for, and whether it is a release. On
    // the server without snapshots, 1.3.2 drops out for its side, and 18w50a and b1.7.3 for their
    // type, leaving 1.14.4 and 1.2.5. The old beta comes in with the snapshots.
    const Case cases[] = {
        {InstallKind::client, false, {"1.14.4", "1.3.2"}},
        {InstallKind::client, true, {"1.14.4", "18w50a", "1.3.2"}},
        // An instance is a client installation.
        {InstallKind::mmc, true, {"1.14.4", "18w50a", "1.3.2"}},
        {InstallKind::server, false, {"1.14.4", "1.2.5"}},
        {InstallKind::server, true, {"1.14.4", "18w50a", "1.2.5", "b1.7.3"}},
    };
    for (const Case& c : cases) {
        // Gives each pair of kind and filter its own number: a kind with the value 1 is traced as
        // 2 without snapshots and as 3 with them.
        SCOPED_TRACE(static_cast<int>(c.kind) * 2 + (c.snapshots ? 1 : 0));
        InstallerForm form = ready_form();
        form.set_kind(c.kind);
        form.set_show_snapshots(c.snapshots);
        EXPECT_EQ(form.game_version_choices(), c.want);
    }
    InstallerForm form = ready_form();
    // The betas of the loader have a filter of their own, separate from the one for snapshots of
    // the game.
    form.set_show_all_loader_versions(true);
    EXPECT_EQ(form.loader_version_choices(),
              (std::vector<std::string>{"0.17.0-beta.1", "0.16.5", "0.16.4"}));
}

TEST(InstallerForm, ChangesResetOnlyWhatNoLongerFits) {
    // One change, or a short run of changes, to a freshly loaded form, with the two versions
    // expected to be chosen afterwards. Both are checked in every case, so a change that resets
    // too much fails as well.
    struct Case {
        std::string name;
        std::function<void(InstallerForm&)> act;
        std::string game_version;
        std::string loader_version;
    };
    const Case cases[] = {
        {"a version of both sides stays when the kind changes",
         [](InstallerForm& f) { f.set_kind(InstallKind::server); }, "1.14.4", "0.16.5"},
        {"a client-only version gives way on the server",
         [](InstallerForm& f) {
             // Chosen while the form is still on the client, where 1.3.2 is listed. The server's
             // list lacks it, so the choice falls back to the first version there, 1.14.4.
             f.set_game_version("1.3.2");
             f.set_kind(InstallKind::server);
         },
         "1.14.4", "0.16.5"},
        {"an instance keeps a client-only version",
         [](InstallerForm& f) {
             // An instance uses the client's list, so 1.3.2 is still in it after the change and
             // stays chosen.
             f.set_game_version("1.3.2");
             f.set_kind(InstallKind::mmc);
         },
         "1.3.2", "0.16.5"},
        {"hiding snapshots drops a chosen snapshot",
         [](InstallerForm& f) {
             // The filter has to be opened first: a version that is not in the current list is
             // refused, and the choice would stay at 1.14.4 without testing anything.
             f.set_show_snapshots(true);
             f.set_game_version("18w50a");
             f.set_show_snapshots(false);
         },
         "1.14.4", "0.16.5"},
        {"hiding snapshots keeps a release",
         [](InstallerForm& f) {
             // The release is chosen while snapshots are shown, and is still listed once they are
             // hidden. Closing the filter alone must not reset the choice.
             f.set_show_snapshots(true);
             f.set_game_version("1.3.2");
             f.set_show_snapshots(false);
         },
         "1.3.2", "0.16.5"},
        {"a version that is not listed is refused",
         [](InstallerForm& f) { f.set_game_version("1.2.5"); }, "1.14.4", "0.16.5"},
        {"another loader starts from its newest stable version",
         [](InstallerForm& f) {
             // Moves away from the default first, so that the expected 0.19.1 can only come from
             // Quilt's own list.
             f.set_loader_version("0.16.4");
             f.set_loader(net::LoaderType::quilt);
         },
         "1.14.4", "0.19.1"},
        {"and back again does not remember",
         [](InstallerForm& f) {
             // If the form remembered a version for each loader, the way back would end at 0.16.4.
             // It starts over at the newest stable one, 0.16.5.
             f.set_loader_version("0.16.4");
             f.set_loader(net::LoaderType::quilt);
             f.set_loader(net::LoaderType::fabric);
         },
         "1.14.4", "0.16.5"},
        {"the same loader again keeps the version",
         [](InstallerForm& f) {
             // Setting the loader that is already chosen counts as no change, so the older version
             // picked by hand is kept instead of being reset to 0.16.5.
             f.set_loader_version("0.16.4");
             f.set_loader(net::LoaderType::fabric);
         },
         "1.14.4", "0.16.4"},
        {"hiding betas drops a chosen beta",
         [](InstallerForm& f) {
             // As with snapshots, the beta can be chosen while its filter is open. Closing the
             // filter takes it out of the list, and the newest stable loader takes its place.
             f.set_show_all_loader_versions(true);
             f.set_loader_version("0.17.0-beta.1");
             f.set_show_all_loader_versions(false);
         },
         "1.14.4", "0.16.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerForm form = ready_form();
        c.act(form);
        EXPECT_EQ(form.choices().game_version, c.game_version);
        EXPECT_EQ(form.choices().loader_version, c.loader_version);
    }
}

TEST(InstallerForm, EachKindKeepsItsOwnFolder) {
    InstallerForm form = ready_form();
    // Changes the folder of the current kind, here the client. The other two still show their
    // defaults below, and this one is found again on the way back.
    form.set_dir("D:/Games/.minecraft");
    form.set_kind(InstallKind::mmc);
    EXPECT_EQ(form.dir(), "/home/p/Desktop");
    form.set_kind(InstallKind::server);
    EXPECT_EQ(form.dir(), "/home/p/Desktop/server");
    // Empties the server's folder. Installing is then impossible for the server but not for the
    // client, whose folder is still filled in.
    form.set_dir("");
    EXPECT_FALSE(form.can_install());
    form.set_kind(InstallKind::client);
    EXPECT_EQ(form.dir(), "D:/Games/.minecraft");
    EXPECT_TRUE(form.can_install());
}

TEST(InstallerForm, InstallNeedsAGameAndALoaderVersion) {
    Offer without_releases = small_offer();
    // The one version left is a snapshot, and snapshots are hidden at first, so the list of games
    // is empty although the offer is not.
    without_releases.minecraft.versions = {game("18w50a", "snapshot")};
    Offer without_loaders = small_offer();
    // Fabric keeps its entry, but with an empty list: the loader is known and has no version to
    // choose.
    without_loaders.loader_versions[net::LoaderType::fabric].clear();
    Offer only_betas = small_offer();
    // With no stable version in the list, the default falls back to the beta, even though betas
    // are not being shown.
    only_betas.loader_versions[net::LoaderType::fabric] = {loader("0.1.0-beta.1", false)};
    struct Case {
        std::string name;
        Offer offer;
        bool can_install;
        std::string loader_version;
    };
    // The loader's version is expected on its own as well: without a game release it is still
    // chosen, and installing is impossible all the same.
    const Case cases[] = {
        {"no release listed", without_releases, false, "0.16.5"},
        {"no loader listed", without_loaders, false, ""},
        // A loader without a stable version is still installable.
        {"only betas", only_betas, true, "0.1.0-beta.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerForm form(folders());
        form.open();
        form.offer_loaded(c.offer);
        EXPECT_EQ(form.can_install(), c.can_install);
        // install() must agree with can_install(): when something is missing it asks for no work,
        // even if it is called anyway.
        EXPECT_EQ(form.install(), c.can_install ? Work::install : Work::none);
        EXPECT_EQ(form.choices().loader_version, c.loader_version);
    }
}

TEST(InstallerForm, TheRequestCarriesTheChoicesOfItsKind) {
    InstallerForm client = ready_form();
    // Fabric's 0.16.5 gives way to Quilt's newest stable version, which the request is expected to
    // carry as 0.19.1.
    client.set_loader(net::LoaderType::quilt);
    client.set_game_version("1.3.2");
    client.set_create_profile(false);
    client.set_include_plix(false);
    auto request = client.request();
    EXPECT_EQ(request.kind, InstallKind::client);
    EXPECT_EQ(request.game_version, "1.3.2");
    EXPECT_EQ(request.loader, net::LoaderType::quilt);
    EXPECT_EQ(request.loader_version, "0.19.1");
    // No generation was chosen, so the request leaves it empty rather than writing down the number
    // of the stable one.
    EXPECT_EQ(request.generation, std::nullopt);
    EXPECT_EQ(request.dir, util::path_from_utf8("/home/p/.minecraft"));
    EXPECT_EQ(request.include_plix, actions::IncludePlix::no);
    EXPECT_EQ(request.client.generate_profile, actions::GenerateProfile::no);
    EXPECT_FALSE(request.run);

    InstallerForm mmc = ready_form();
    mmc.set_kind(InstallKind::mmc);
    // The form of the instance becomes the installer's zip option: a folder means that no zip is
    // made.
    mmc.set_instance_form(InstanceForm::folder);
    request = mmc.request();
    EXPECT_EQ(request.kind, InstallKind::mmc);
    EXPECT_EQ(request.dir, util::path_from_utf8("/home/p/Desktop"));
    EXPECT_EQ(request.mmc.generate_zip, actions::GenerateZip::no);
    EXPECT_EQ(request.mmc.copy_profile_path, actions::CopyProfilePath::no);
    // The standard choice is yes. Switching it off above concerned the client's form, and the
    // forms share no state.
    EXPECT_EQ(request.include_plix, actions::IncludePlix::yes);

    InstallerForm server = ready_form();
    server.set_kind(InstallKind::server);
    // Asked before the choice is changed, so that both values are seen to reach the request.
    EXPECT_EQ(server.request().server.download_minecraft, actions::DownloadMinecraft::yes);
    server.set_download_server_jar(false);
    request = server.request();
    EXPECT_EQ(request.kind, InstallKind::server);
    EXPECT_EQ(request.server.download_minecraft, actions::DownloadMinecraft::no);
    EXPECT_EQ(request.dir, util::path_from_utf8("/home/p/Desktop/server"));

    // A generation chosen under "advanced" is loaded first, then asked for.
    InstallerForm generation = ready_form();
    generation.set_generation(3U);
    // Choosing a generation sends the form back to loading, so its offer has to arrive before the
    // form is ready to install again.
    generation.offer_loaded(small_offer());
    EXPECT_EQ(generation.request().generation, 3U);
}

// The profile's name and game folder under Advanced: an empty field leaves the installer's
// default, and without a profile neither goes with the request.
TEST(InstallerForm, TheRequestCarriesTheProfileNameAndGameFolder) {
    // Holds what is typed into the fields next to what the request should carry. The wanted values
    // are optional because an empty field must arrive as no value at all, not as an empty name or
    // path.
    struct Case {
        std::string name;
        std::string profile_name;
        std::string game_dir;
        bool create_profile;
        std::optional<std::string> want_name;
        std::optional<fs::path> want_game_dir;
    };
    // The letters outside ASCII check that name and folder come through as UTF-8. In the last case
    // both fields are filled but no profile is made, so neither value may reach the request.
    const Case cases[] = {
        {"both", "Old Times", "D:/Games/old times", true, "Old Times",
         util::path_from_utf8("D:/Games/old times")},
        {"only the name", "Zoë", "", true, "Zoë", std::nullopt},
        {"only the folder", "", "/home/p/games/zoë", true, std::nullopt,
         util::path_from_utf8("/home/p/games/zoë")},
        {"neither", "", "", true, std::nullopt, std::nullopt},
        {"no profile", "Old Times", "/home/p/games", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerForm form = ready_form();
        EXPECT_EQ(form.set_profile_name(c.profile_name), Work::none);
        EXPECT_EQ(form.set_game_dir(c.game_dir), Work::none);
        form.set_create_profile(c.create_profile);
        // The form keeps the text as typed, even when no profile is to be made. Leaving it out is
        // done when the request is built, so the text is still there if the profile is switched on
        // again.
        EXPECT_EQ(form.choices().profile_name, c.profile_name);
        EXPECT_EQ(form.choices().game_dir, c.game_dir);
        const ui::InstallRequest request = form.request();
        EXPECT_EQ(request.client.profile.name, c.want_name);
        EXPECT_EQ(request.client.profile.game_dir, c.want_game_dir);
    }
    // Locked while installing, as every choice is.
    InstallerForm form = ready_form();
    // From here the form is installing. Both setters below must leave the fields as they were,
    // which is empty.
    form.install();
    form.set_profile_name("Late");
    form.set_game_dir("/late");
    EXPECT_EQ(form.choices().profile_name, "");
    EXPECT_EQ(form.choices().game_dir, "");
}

// The profile's fields follow the kind, the profile check box and the phase; the name shown
// for an empty field follows the chosen versions.
TEST(InstallerForm, TheProfileFieldsAndTheirDefaultName) {
    struct Case {
        std::string name;
        std::function<void(InstallerForm&)> act;
        bool editable;
        std::string default_name;
    };
    // The fields can be edited for a client with a profile, unless an install is running. The
    // default name does not depend on that: it is given even where the fields are locked. Its
    // "Gen2" is the stable generation of the offer, used because none was chosen.
    const Case cases[] = {
        {"as opened", [](InstallerForm&) {}, true, "Pellaro Gen2 Fabric 1.14.4"},
        {"no profile", [](InstallerForm& f) { f.set_create_profile(false); }, false,
         "Pellaro Gen2 Fabric 1.14.4"},
        {"an instance", [](InstallerForm& f) { f.set_kind(InstallKind::mmc); }, false,
         "Pellaro Gen2 Fabric 1.14.4"},
        {"a server", [](InstallerForm& f) { f.set_kind(InstallKind::server); }, false,
         "Pellaro Gen2 Fabric 1.14.4"},
        {"installing", [](InstallerForm& f) { f.install(); }, false, "Pellaro Gen2 Fabric 1.14.4"},
        {"after a failure",
         [](InstallerForm& f) {
             // A failed install unlocks the fields again, so that the player can correct them
             // before another try.
             f.install();
             f.install_finished(failure("broken"));
         },
         true, "Pellaro Gen2 Fabric 1.14.4"},
        {"Quilt, another version",
         [](InstallerForm& f) {
             // The order matters little here: changing the loader resets the loader's version but
             // leaves the game version alone.
             f.set_loader(net::LoaderType::quilt);
             f.set_game_version("1.3.2");
         },
         true, "Pellaro Gen2 Quilt 1.3.2"},
        {"a chosen generation",
         [](InstallerForm& f) {
             // The name follows the generation once its lists have arrived, and so the offer is
             // delivered before the name is read.
             f.set_generation(3U);
             f.offer_loaded(small_offer());
         },
         true, "Pellaro Gen3 Fabric 1.14.4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerForm form = ready_form();
        c.act(form);
        EXPECT_EQ(form.profile_editable(), c.editable);
        EXPECT_EQ(form.default_profile_name(), c.default_name);
    }
    // Nothing to name before the lists have loaded.
    InstallerForm loading(folders());
    loading.open();
    // Locked although the kind is the client and the profile is switched on: the loading phase
    // alone is enough.
    EXPECT_FALSE(loading.profile_editable());
    EXPECT_EQ(loading.default_profile_name(), "");
}

TEST(InstallerForm, TextsAndProgressOfEachPhase) {
    // The texts below are compared word for word in English, so the locale is set here instead of
    // relying on what another test left.
    i18n::set_locale("en");
    InstallerForm form(folders());
    form.open();
    EXPECT_EQ(form.status_text(), "Loading the version lists...");
    // The status tells the player what to do and stays the same for every cause, while error()
    // carries the cause itself.
    form.offer_loaded(fail("Failed to connect"));
    EXPECT_EQ(form.status_text(),
              "The version lists could not be loaded. Check the internet connection, then click "
              "Retry.");
    EXPECT_EQ(form.error(), "Failed to connect");
    // Trying again clears the old error, so that it is not shown beside the text for loading.
    form.retry();
    EXPECT_EQ(form.error(), "");
    form.offer_loaded(small_offer());
    EXPECT_EQ(form.status_text(), "Choose what to install, then click Install.");
    form.install();
    // No progress has come yet, so there is a text for the time between the click and the first
    // update.
    EXPECT_EQ(form.status_text(), "Starting...");
    struct Case {
        float fraction;
        int percent;
    };
    // The fraction is held between 0 and 1, then cut down to a whole percent: 0.999 gives 99, not
    // 100, so that a bar does not look full too early. A fraction of -0.5 gives 0 and 7.0 gives
    // 100.
    for (const Case c :
         {Case{0.4F, 40}, Case{0.999F, 99}, Case{-0.5F, 0}, Case{1.0F, 100}, Case{7.0F, 100}}) {
        SCOPED_TRACE(c.fraction);
        form.progress({c.fraction, "Creating Files..."});
        EXPECT_EQ(form.progress_percent(), c.percent);
        EXPECT_EQ(form.status_text(), "Creating Files...");
    }
    form.install_finished(failure("Could not find loader version: 0.1"));
    EXPECT_EQ(form.status_text(), "The installation failed:");
    EXPECT_EQ(form.error(), "Could not find loader version: 0.1");
    // Installing again straight from the failure, without a reload, since the lists are still
    // there.
    form.install();
    form.install_finished(actions::InstallationResult::installed);
    EXPECT_EQ(form.status_text(),
              "Pellaro has been successfully installed.\nMost mods require that you also "
              "download the Pellaro Standard Libraries mod and place it in your mods folder. You "
              "can find it at " +
                  std::string(k_mod_page_url));
    EXPECT_EQ(form.error(), "");
    // This second run sent no progress at all: success by itself fills the bar.
    EXPECT_EQ(form.progress_percent(), 100);
    EXPECT_EQ(form.installed_folder(), "/home/p/.minecraft");
}

// A launcher folder holding one Fabric install of 1.14.4 at `version`, which an update would
// take to `target` (none: it is the newest).
FolderLook launcher_look(std::uint64_t ticket, std::string version, std::string target) {
    actions::client::VersionInstall install;
    // The id is also the name of the version folder, and the profile and the removal below refer
    // to the install by it.
    install.id = "fabric-loader-" + version + "-1.14.4";
    install.game_version = "1.14.4";
    install.loader_version = version;
    ui::LauncherStatus launcher;
    launcher.installs.versions.push_back(install);
    const bool newest = target.empty();
    // The checks match the installs by position: the first check belongs to the first install. A
    // test that adds an install has to add a check as well.
    launcher.updates.push_back(
        {newest ? ui::UpdateCheck::State::up_to_date : ui::UpdateCheck::State::available,
         newest ? version : target, "", target});
    ui::FolderStatus status;
    status.dir = "/home/p/.minecraft";
    status.launcher = launcher;
    // What a removal would take: one profile and one version folder, both belonging to the install
    // above. The question shown to the player is made from these.
    ui::FolderRemoval removal;
    removal.dir = status.dir;
    removal.launcher.emplace();
    removal.launcher->profiles.push_back({"p", "Pellaro Gen2 Fabric 1.14.4", install.id, {}});
    removal.launcher->versions.push_back(install.id);
    return {"/home/p/.minecraft", ticket, status, removal};
}

// The outcome of an update from 0.16.4 to the given version.
ui::FolderUpdate updated_to(std::string to) {
    ui::InstallUpdate install;
    install.game_version = "1.14.4";
    install.from = "0.16.4";
    install.to = std::move(to);
    // There is a report if something was installed. With 0.16.4 as the target nothing changed, so
    // the report stays empty and the form can say that all was up to date.
    if (install.to != install.from) {
        install.report.emplace();
    }
    return {"/home/p/.minecraft", {install}};
}

TEST(InstallerForm, TheFolderIsLookedAtOnceForEachChangeAndAgainAfterEveryJob) {
    i18n::set_locale("en");
    InstallerForm form = ready_form();
    // The first call asks for a look, and the second asks for nothing while the answer is
    // outstanding. A view can therefore call look() as often as it likes without starting the same
    // work twice.
    EXPECT_EQ(form.look(), Work::look);
    EXPECT_EQ(form.look(), Work::none);
    // Kept so that the answer to this look can be delivered late, after newer ones have been asked
    // for.
    const std::uint64_t first = form.look_ticket();
    EXPECT_EQ(form.installed_text(), "Looking at what is installed here...");
    EXPECT_FALSE(form.can_update());
    EXPECT_FALSE(form.can_remove());

    // Another folder, then back: the answer to the first look arrives late and is dropped.
    form.set_dir("/elsewhere");
    EXPECT_EQ(form.look(), Work::look);
    form.set_dir("/home/p/.minecraft");
    EXPECT_EQ(form.look(), Work::look);
    // The folder is the right one again, so its name alone could not tell that this answer is old.
    // The ticket does: two looks have been asked for since, and the text stays at "Looking".
    form.folder_looked(launcher_look(first, "0.16.4", "0.16.5"));
    EXPECT_EQ(form.installed_text(), "Looking at what is installed here...");
    EXPECT_FALSE(form.can_update());
    // Carries the ticket of the latest look and is accepted, which also makes updating and
    // removing possible.
    form.folder_looked(launcher_look(form.look_ticket(), "0.16.4", "0.16.5"));
    EXPECT_EQ(form.installed_text(), "Fabric 0.16.4 for Minecraft 1.14.4: Update installs 0.16.5");
    EXPECT_TRUE(form.can_update());
    EXPECT_TRUE(form.can_remove());
    // The look belongs to its folder: the server's folder is not the launcher's.
    form.set_kind(InstallKind::server);
    EXPECT_FALSE(form.can_update());
    // Back at the launcher's folder the look is still good: no other look was asked for in
    // between, so update() works below without a new one.
    form.set_kind(InstallKind::client);

    // An update locks everything, looks at nothing meanwhile, and asks for a new look after.
    const std::uint64_t before_update = form.look_ticket();
    // Update shares the installing phase with install and remove, and job() tells which of them is
    // running. The phase is what locks the other actions.
    EXPECT_EQ(form.update(), Work::update);
    EXPECT_EQ(form.phase(), Phase::installing);
    EXPECT_EQ(form.job(), Job::update);
    EXPECT_EQ(form.update(), Work::none);
    EXPECT_EQ(form.install(), Work::none);
    EXPECT_EQ(form.look(), Work::none);
    // An answer that arrives during the update describes the folder as it was before, so it must
    // not count afterwards: once the update is done the form still wants a new look.
    form.folder_looked(launcher_look(before_update, "0.16.4", "0.16.5"));
    form.progress({0.5F, "Creating Files..."});
    form.update_finished(updated_to("0.16.5"));
    EXPECT_EQ(form.phase(), Phase::done);
    EXPECT_EQ(form.status_text(),
              "Updated: Fabric 0.16.4 to 0.16.5 for Minecraft 1.14.4. Start the game as before.");
    EXPECT_EQ(form.installed_folder(), "/home/p/.minecraft");
    EXPECT_EQ(form.installed_text(), "Looking at what is installed here...");
    EXPECT_FALSE(form.can_update());
    EXPECT_EQ(form.look(), Work::look);
    // The fresh look finds the new version and no newer one. That leaves nothing to update, so
    // update() asks for no work although the folder holds an install.
    form.folder_looked(launcher_look(form.look_ticket(), "0.16.5", ""));
    EXPECT_EQ(form.installed_text(), "Fabric 0.16.5 for Minecraft 1.14.4: up to date");
    EXPECT_FALSE(form.can_update());
    EXPECT_EQ(form.update(), Work::none);

    // A removal that fails shows its error, and the folder is looked at again.
    ASSERT_TRUE(form.can_remove());
    EXPECT_EQ(form.removal_question(),
              "Remove what Pellaro Installer put in /home/p/.minecraft?\n\n"
              "\u2022 the launcher profile \"Pellaro Gen2 Fabric 1.14.4\"\n"
              "\u2022 the version folder versions/fabric-loader-0.16.5-1.14.4\n\n"
              "Worlds, mods, settings and everything else in the folder stay.");
    EXPECT_EQ(form.remove(), Work::remove);
    EXPECT_EQ(form.job(), Job::remove);
    // A removal can fail halfway, so what was known about the folder no longer holds and another
    // look is asked for, just as after a success.
    form.removal_finished(std::unexpected(InstallerError("Permission denied")));
    EXPECT_EQ(form.phase(), Phase::failed);
    EXPECT_EQ(form.status_text(), "The removal failed:");
    EXPECT_EQ(form.error(), "Permission denied");
    EXPECT_EQ(form.look(), Work::look);
    form.folder_looked(launcher_look(form.look_ticket(), "0.16.5", ""));
    // Possible straight from the failed phase, because the new look has arrived and there is still
    // something to remove.
    EXPECT_EQ(form.remove(), Work::remove);
    ui::FolderRemoval removed;
    // Marks the removal as carried out, not merely listed.
    removed.confirmed = ui::Confirmed::yes;
    form.removal_finished(removed);
    EXPECT_EQ(form.status_text(), "Removed. The worlds, mods and settings stayed in the folder.");
    // Install is its own job again.
    form.look();
    EXPECT_EQ(form.install(), Work::install);
    EXPECT_EQ(form.job(), Job::install);
}

TEST(InstallerForm, WhatTheFolderHoldsIsToldInAFewLines) {
    i18n::set_locale("en");
    InstallerForm form = ready_form();
    form.look();
    // A folder that cannot be read (not made yet) holds nothing.
    form.folder_looked({"/home/p/.minecraft", form.look_ticket(), {}, {}});
    EXPECT_EQ(form.installed_text(), "Nothing from Pellaro Installer yet.");
    EXPECT_FALSE(form.can_update());
    EXPECT_FALSE(form.can_remove());
    EXPECT_EQ(form.removal_question(), "");

    // Five installs: one line, then how many more; an install whose check failed says so.
    FolderLook look = launcher_look(0, "0.16.4", "0.16.5");
    // Refers into `look`, so the changes made through it here and further down are part of what is
    // handed to the form.
    auto& launcher = *look.status->launcher;
    for (int i = 0; i < 4; ++i) {
        // Adds four copies of the first install, each with a failed check at the same position,
        // which makes five in all.
        launcher.installs.versions.push_back(launcher.installs.versions.front());
        launcher.updates.push_back({ui::UpdateCheck::State::failed, "", "offline", ""});
    }
    // The first install's check is overwritten with a failed one too. Now none of the five has an
    // update, and the single line shown is one whose check failed.
    launcher.updates[0] = launcher.updates[1];
    // Away and back again, because the folder has already been looked at: without a change look()
    // would ask for nothing and there would be no new ticket.
    form.set_dir("/x");
    form.set_dir("/home/p/.minecraft");
    form.look();
    look.ticket = form.look_ticket();
    form.folder_looked(look);
    EXPECT_EQ(form.installed_text(),
              "Fabric 0.16.4 for Minecraft 1.14.4 (the update check failed)\n"
              "and 4 more");
    EXPECT_FALSE(form.can_update());

    // An update that found nothing to do says so; without a folder there is nothing to tell.
    form.update_finished(updated_to("0.16.4"));
    EXPECT_EQ(form.phase(), Phase::ready);
    launcher.updates[0] = {ui::UpdateCheck::State::available, "0.16.5", "", "0.16.5"};
    // The ticket is still the latest, so the same look is taken a second time, now with one
    // install that can be updated.
    form.folder_looked(look);
    ASSERT_EQ(form.update(), Work::update);
    // The same outcome as above, but this time it ends a running update: from and to are both
    // 0.16.4, which is told as nothing to do.
    form.update_finished(updated_to("0.16.4"));
    EXPECT_EQ(form.status_text(), "Everything here was already up to date.");
    // Without a folder there is no text and no look to ask for.
    form.set_dir("");
    EXPECT_EQ(form.installed_text(), "");
    EXPECT_EQ(form.look(), Work::none);
}

TEST(InstallerForm, ABundleFileIsWhereTheListsAndTheInstallComeFrom) {
    InstallerForm form(folders());
    form.open();
    form.offer_loaded(fail("offline"));
    ASSERT_EQ(form.phase(), Phase::load_failed);
    // Without network, a bundle is the way on: chosen after the failed load, it loads again.
    EXPECT_EQ(form.set_bundle("/lan/server.bundle"), Work::load_offer);
    EXPECT_EQ(form.phase(), Phase::loading);
    EXPECT_EQ(form.bundle(), "/lan/server.bundle");
    // The same bundle again is no change, so the load that is under way is not started a second
    // time.
    EXPECT_EQ(form.set_bundle("/lan/server.bundle"), Work::none);
    form.offer_loaded(small_offer());
    ASSERT_EQ(form.phase(), Phase::ready);
    // The bundle goes into the request as the place to install from; none is to be made.
    EXPECT_EQ(form.request().bundle.from, fs::path("/lan/server.bundle"));
    EXPECT_FALSE(form.request().bundle.make);
    // The folder is looked at again through the bundle; back to the services loads again.
    EXPECT_EQ(form.look(), Work::look);
    // An empty path means the services again. The lists on hand came from the bundle, so they have
    // to be loaded anew.
    EXPECT_EQ(form.set_bundle(""), Work::load_offer);
    form.offer_loaded(small_offer());
    EXPECT_FALSE(form.request().bundle.from);
    // The folder is the same as at the last look, but the source has changed, and with it what
    // counts as the newest version.
    EXPECT_EQ(form.look(), Work::look);
    // Not while an install runs.
    form.install();
    EXPECT_EQ(form.set_bundle("/lan/other.bundle"), Work::none);
    EXPECT_EQ(form.bundle(), "");
}

}  // namespace
}  // namespace pellaro::gui

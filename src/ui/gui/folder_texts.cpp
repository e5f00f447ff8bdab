/*
 * Builds the window's translated texts from the results of a look, a removal preview or an update.
 * installed_text() collects one line per install and then cuts the list to the room there is;
 * removal_question() gathers bullet lines and puts them into one question; updated_text() joins
 * the changes into one sentence. The functions keep no state and only read what they are given.
 */
#include "ui/gui/folder_texts.hpp"

#include <vector>

#include "i18n/i18n.hpp"
#include "util/utf8.hpp"

namespace pellaro::gui {
namespace {

// The most lines the window has room for: with more installs, the last says how many more.
constexpr std::size_t k_shown_installs = 2;

std::string install_text(net::LoaderType loader, const std::string& version,
                         const std::string& game_version) {
    return i18n::translate("gui.info.installed_one",
                           {{"loader", std::string(net::loader_display_name(loader))},
                            {"version", version},
                            {"game", game_version}});
}

// An offered update is tested first, then a failed check. Whatever state is left gets the
// "current" text, so a new state that needs its own wording has to be handled before the last
// return.
std::string with_update(std::string install, const ui::UpdateCheck& update) {
    if (update.update_offered()) {
        return i18n::translate("gui.info.installed_update",
                               {{"install", std::move(install)}, {"newest", update.target}});
    }
    if (update.state == ui::UpdateCheck::State::failed) {
        return i18n::translate("gui.info.installed_unchecked", {{"install", std::move(install)}});
    }
    return i18n::translate("gui.info.installed_current", {{"install", std::move(install)}});
}

// The order is launcher versions, instances, server. It matters because installed_text() keeps the
// first lines and only counts the others.
std::vector<std::string> install_lines(const ui::FolderStatus& status) {
    std::vector<std::string> lines;
    if (status.launcher) {
        const auto& versions = status.launcher->installs.versions;
        // versions[i] and updates[i] belong together by position. The loop stops at the end of the
        // shorter list, so a version without a matching check gets no line.
        for (std::size_t i = 0; i < versions.size() && i < status.launcher->updates.size(); ++i) {
            lines.push_back(with_update(install_text(versions[i].loader, versions[i].loader_version,
                                                     versions[i].game_version),
                                        status.launcher->updates[i]));
        }
    }
    for (const auto& instance : status.instances) {
        const auto& install = instance.install;
        lines.push_back(
            with_update(install_text(install.loader, install.loader_version, install.game_version),
                        instance.update));
    }
    if (status.server) {
        const auto& install = status.server->install;
        lines.push_back(
            with_update(install_text(install.loader, install.loader_version, install.game_version),
                        status.server->update));
    }
    return lines;
}

// The break goes before each line except the first: "a" and "b" give "a\nb", with no break at the
// end. An empty list gives an empty text.
std::string joined_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += (text.empty() ? "" : "\n") + line;
    }
    return text;
}

}  // namespace

std::string installed_text(const FolderLook& look) {
    std::vector<std::string> lines;
    // Without a status, as when the folder could not be read, the list stays empty and the text is
    // the same as for a folder with no installs.
    if (look.status) {
        lines = install_lines(*look.status);
    }
    if (lines.empty()) {
        return i18n::translate("gui.info.installed_none");
    }
    if (lines.size() > k_shown_installs) {
        // The closing line takes one of the k_shown_installs places. With 4 installs and room for
        // 2, one install stays and the count is 4 - 1 = 3; exactly 2 installs are both shown.
        const std::size_t more = lines.size() - (k_shown_installs - 1);
        lines.resize(k_shown_installs - 1);
        lines.push_back(
            i18n::translate("gui.info.installed_more", {{"count", std::to_string(more)}}));
    }
    return joined_lines(lines);
}

std::string removal_question(const ui::FolderRemoval& removal) {
    std::vector<std::string> items;
    if (removal.launcher) {
        for (const auto& profile : removal.launcher->profiles) {
            items.push_back("\u2022 " +
                            i18n::translate("gui.info.remove_profile", {{"name", profile.name}}));
        }
        // The id is shown as a path below the launcher folder, since it is the version's folder
        // that goes.
        for (const auto& id : removal.launcher->versions) {
            items.push_back("\u2022 " + i18n::translate("gui.info.remove_version",
                                                        {{"path", "versions/" + id}}));
        }
    }
    // The libraries are given as a number only; there can be too many paths to list in a question.
    if (removal.server) {
        items.push_back(
            "\u2022 " +
            i18n::translate("gui.info.remove_server",
                            {{"count", std::to_string(removal.server->library_paths.size())}}));
    }
    return i18n::translate("gui.info.remove_question", {{"folder", util::path_text(removal.dir)},
                                                        {"items", joined_lines(items)}});
}

// Installs that were already up to date are passed over, so with one of three updated the text
// names that one alone. Several changes are joined by "; ".
std::string updated_text(const ui::FolderUpdate& update) {
    std::string changes;
    for (const ui::InstallUpdate& install : update.installs) {
        if (!install.updated()) {
            continue;
        }
        changes +=
            (changes.empty() ? "" : "; ") +
            i18n::translate("gui.info.updated_one",
                            {{"loader", std::string(net::loader_display_name(install.loader))},
                             {"from", install.from},
                             {"to", install.to},
                             {"game", install.game_version}});
    }
    // Empty both when no install needed an update and when there were no installs at all.
    if (changes.empty()) {
        return i18n::translate("gui.info.up_to_date");
    }
    return i18n::translate("gui.info.updated", {{"changes", changes}});
}

}  // namespace pellaro::gui

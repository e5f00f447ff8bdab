/*
 * Renders the outcome of a removal as terminal text or as a JSON object; the deleting itself
 * happens in ui::remove_installs(). read_removal() turns the options into that call, and by the
 * time a formatter sees the FolderRemoval the work is done or, without "yes", was merely listed.
 * Both formatters read the same value and share no other state. Text output passes names and paths
 * through shown() or shown_path(), while the JSON side uses json_string() and json_strings().
 */
#include "ui/cli/remove.hpp"

#include <string_view>

#include "ui/cli/json_output.hpp"
#include "ui/cli/option_ids.hpp"
#include "ui/cli/shown.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using actions::client::KeptProfile;

// Path relative to the launcher folder, with "/" on every platform, so text and JSON name a
// version alike: id "abc" gives "versions/abc".
std::string version_path(const std::string& id) {
    return "versions/" + id;
}

// The separator goes in front of a name once the text has content, so {"a", "b"} gives "a, b" and
// an empty list gives an empty string.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + shown(name);
    }
    return text;
}

// A moved profile gets its own wording because this program did make it; any other reason is
// reported as a profile the program did not make.
std::string kept_profile_text(const KeptProfile& kept) {
    const std::string name = shown(kept.entry.name);
    const std::string version = shown(kept.entry.last_version_id);
    if (kept.reason == KeptProfile::Reason::moved) {
        return "  Keeps launcher profile " + name + ": made by this program, but it now starts " +
               version + ", which this program did not make\n";
    }
    return "  Keeps launcher profile " + name + ": not made by this program (it starts " + version +
           ")\n";
}

// The caller picks `verb`, so a listing and a real removal share this code: "Would remove launcher
// profile X" becomes "Removed launcher profile X". The "Keeps" lines ignore it, as they hold in
// both cases.
std::string launcher_text(const fs::path& dir, const actions::client::LauncherRemoval& launcher,
                          std::string_view verb) {
    std::string text = "Official launcher folder: " + shown_path(dir) + "\n";
    for (const auto& entry : launcher.profiles) {
        text += "  " + std::string(verb) + " launcher profile " + shown(entry.name) + "\n";
    }
    for (const auto& id : launcher.versions) {
        text += "  " + std::string(verb) + " " + shown(version_path(id)) + "\n";
    }
    for (const auto& kept : launcher.kept_profiles) {
        text += kept_profile_text(kept);
    }
    for (const auto& kept : launcher.kept_versions) {
        text += "  Keeps " + shown(version_path(kept.id)) + ": launcher profile " +
                joined(kept.started_by) + " starts it\n";
    }
    return text;
}

// Uses `verb` as launcher_text() does. Skipped entries are listed with their reason, so that a
// file left behind is explained.
std::string server_text(const fs::path& dir, const actions::server::ServerRemoval& server,
                        std::string_view verb) {
    std::string text = "Server folder: " + shown_path(dir) + "\n";
    for (const auto& file : server.files) {
        text += "  " + std::string(verb) + " " + shown(file) + "\n";
    }
    for (const auto& folder : server.folders) {
        text += "  " + std::string(verb) + " " + shown(folder) + " (the loader's cache)\n";
    }
    for (const auto& skipped : server.skipped) {
        text += "  Keeps " + shown(skipped.path) + ": " + skipped.reason + "\n";
    }
    return text;
}

// Takes no verb: an instance is reported but never removed, even with "yes", because the user's
// worlds are inside it.
std::string instance_text(const fs::path& folder) {
    return "MultiMC/Prism instance: " + shown_path(folder) +
           "\n  Not removed: the instance holds its worlds and settings; delete the folder, or "
           "the instance in the launcher, to remove it\n";
}

// The order of the tests matters. With "yes" on a folder that holds nothing to remove, the first
// test answers "Nothing to remove in ..." before "Removed." could claim otherwise.
std::string closing_text(const ui::FolderRemoval& removal) {
    if (removal.nothing_to_remove()) {
        return "Nothing to remove in " + shown_path(removal.dir) + "\n";
    }
    if (removal.confirmed == ui::Confirmed::yes) {
        return "Removed.\n";
    }
    return "Nothing was removed: run again with --yes to remove what is listed.\n";
}

// Keys appear in the order they are assigned, since ordered_json keeps insertion order; moving a
// statement changes the output that remove.hpp describes.
Json launcher_json(const actions::client::LauncherRemoval& launcher) {
    Json object = Json::object();
    // The file name alone, because paths in this object are relative to "dir"; a
    // default-constructed Json is null and stands for no registry.
    object["registry"] =
        launcher.registry ? json_string(util::path_text(launcher.registry->filename())) : Json();
    // Created before the loop so that an empty list comes out as [] and not as a missing key.
    object["profiles"] = Json::array();
    for (const auto& entry : launcher.profiles) {
        // A braced list of pairs that start with a string becomes a JSON object, so this appends
        // one object per profile.
        object["profiles"].push_back(
            {{"key", json_string(entry.key)}, {"name", json_string(entry.name)}});
    }
    object["versions"] = json_strings(launcher.versions, "versions/");
    object["kept_profiles"] = Json::array();
    for (const auto& kept : launcher.kept_profiles) {
        object["kept_profiles"].push_back(
            {{"key", json_string(kept.entry.key)},
             {"name", json_string(kept.entry.name)},
             {"last_version_id", json_string(kept.entry.last_version_id)},
             {"reason", kept.reason == KeptProfile::Reason::moved ? "moved" : "users_own"}});
    }
    object["kept_versions"] = Json::array();
    for (const auto& kept : launcher.kept_versions) {
        object["kept_versions"].push_back({{"path", json_string(version_path(kept.id))},
                                           {"started_by", json_strings(kept.started_by)}});
    }
    return object;
}

// Follows the same rules as launcher_json(): assignment order is output order, and "skipped"
// exists even when empty.
Json server_json(const actions::server::ServerRemoval& server) {
    Json object = Json::object();
    object["files"] = json_strings(server.files);
    object["folders"] = json_strings(server.folders);
    object["skipped"] = Json::array();
    for (const auto& skipped : server.skipped) {
        object["skipped"].push_back(
            {{"path", json_string(skipped.path)}, {"reason", skipped.reason}});
    }
    return object;
}

}  // namespace

// Fails before touching the folder when "dir" cannot be read. Both flags default to no, so a plain
// "remove" changes nothing and the server jar is included only on request.
Result<ui::FolderRemoval> read_removal(const Matches& matches) {
    TRY_ASSIGN(const std::string dir, read_text(matches, option::dir));
    const auto server_jar = matches.flag(option::server_jar) ? actions::server::RemoveServerJar::yes
                                                             : actions::server::RemoveServerJar::no;
    const auto confirmed = matches.flag(option::yes) ? ui::Confirmed::yes : ui::Confirmed::no;
    return ui::remove_installs(util::path_from_utf8(dir), server_jar, confirmed);
}

// An error from read_removal() is passed on unchanged, and no text is built.
Result<std::string> show_removal(const Matches& matches) {
    TRY_ASSIGN(const ui::FolderRemoval removal, read_removal(matches));
    return removal_text(removal);
}

// Blocks come in a fixed order: launcher, server, instances, then the closing line, which is added
// even when no block was.
std::string removal_text(const ui::FolderRemoval& removal) {
    const std::string_view verb =
        removal.confirmed == ui::Confirmed::yes ? "Removed" : "Would remove";
    std::string text;
    if (removal.launcher) {
        text += launcher_text(removal.dir, *removal.launcher, verb);
    }
    if (removal.server) {
        text += server_text(removal.dir, *removal.server, verb);
    }
    for (const fs::path& folder : removal.instances) {
        text += instance_text(folder);
    }
    return text + closing_text(removal);
}

// An absent launcher or server becomes null instead of dropping its key, so scripts can rely on
// the keys being there.
Json removal_json(const ui::FolderRemoval& removal) {
    Json object = Json::object();
    object["dir"] = json_string(util::path_text(removal.dir));
    // Mirrors "yes" and does not prove that something was deleted: with "yes" and nothing found,
    // this and "nothing_to_remove" are both true.
    object["removed"] = removal.confirmed == ui::Confirmed::yes;
    object["nothing_to_remove"] = removal.nothing_to_remove();
    object["launcher"] = removal.launcher ? launcher_json(*removal.launcher) : Json();
    object["server"] = removal.server ? server_json(*removal.server) : Json();
    object["instances"] = Json::array();
    for (const fs::path& folder : removal.instances) {
        object["instances"].push_back(json_string(util::path_text(folder)));
    }
    return object;
}

}  // namespace pellaro::cli

/*
 * Produces each listing twice, as text for people and as a JSON document for scripts. Both forms
 * read the same options, fetch the same data and use the same filter rules, so a change to one
 * usually belongs in the other too. Nothing is printed here: the caller gets the finished value,
 * or the first failure. The text forms pass remote names through util::printable, while the JSON
 * forms store them as they came and leave escaping to the dump.
 */
#include "ui/cli/listings.hpp"

#include "actions/client/profiles.hpp"
#include "net/generations.hpp"
#include "net/meta.hpp"
#include "ui/cli/version_selection.hpp"
#include "ui/version_selection.hpp"
#include "util/utf8.hpp"

namespace pellaro::cli {

Result<std::string> list_intermediary_generations() {
    TRY_ASSIGN(auto generations, net::fetch_intermediary_generations());
    return "Latest Generation: " + std::to_string(generations.latest) + "\n" +
           "Stable Generation: " + std::to_string(generations.stable) + "\n";
}

// The generation is read first because the fetch takes it; the loader type only picks one list out
// of what was fetched.
Result<std::string> list_loader_versions(const Matches& matches) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    TRY_ASSIGN(auto all_versions, net::fetch_loader_versions(generation));
    TRY_ASSIGN(auto type, get_loader_type(matches));
    const ui::Betas betas = matches.flag("show-betas") ? ui::Betas::shown : ui::Betas::hidden;
    // Refers to the list held by all_versions, which must stay alive and unchanged while it is
    // used.
    const std::vector<net::LoaderVersion>& versions = all_versions[type];

    std::string list;
    for (const net::LoaderVersion& version : versions) {
        if (ui::shows_loader_version(betas, version)) {
            list += util::printable(version.version) + " ";
        }
    }
    // Taken from the whole list, not the filtered one. With versions A, B and a filter that
    // rejects A, the answer names A as the latest and lists only B. The empty check must come
    // before front(), which is undefined on an empty vector.
    std::string latest = versions.empty() ? std::string("<not available>")
                                          : util::printable(versions.front().version);
    std::string name(net::loader_display_name(type));
    return "Latest " + name + " Loader version: " + latest + "\n" + "Available " + name +
           " Loader versions:\n" + list + "\n";
}

Result<std::string> list_game_versions(const Matches& matches) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    // Two bools set by position, snapshots first and then historical; swapped, they would still
    // compile.
    const ui::GameVersionFilter filter{matches.flag("show-snapshots"),
                                       matches.flag("show-historical")};
    TRY_ASSIGN(auto information, ui::get_minecraft_information(generation));

    std::string list;
    for (const std::string& id : ui::game_version_ids(information, filter, std::nullopt)) {
        list += util::printable(id) + " ";
    }
    return "Available Minecraft versions:\n\n" + list + "\n";
}

namespace {

JsonDocument generation_value(net::Generation generation) {
    return generation ? JsonDocument(*generation) : JsonDocument(nullptr);
}

// Both marks come from comparing the number, so one entry can carry both. With latest 2 and stable
// 1, number 2 gives latest true and stable false.
JsonDocument generation_entry(std::uint32_t number, const net::IntermediaryGenerations& all) {
    JsonDocument entry;
    entry["generation"] = number;
    entry["latest"] = number == all.latest;
    entry["stable"] = number == all.stable;
    return entry;
}

// Lists the sides that have an intermediary for this id, client before server. The result is an
// array even when neither has one, so the key keeps its type.
JsonDocument sides_of(const ui::MinecraftInformation& information, const std::string& id) {
    JsonDocument sides = JsonDocument::array();
    for (const net::meta::Side side : {net::meta::Side::client, net::meta::Side::server}) {
        if (ui::intermediary_for(information, id, side) != nullptr) {
            sides.push_back(std::string(ui::side_name(side)));
        }
    }
    return sides;
}

}  // namespace

Result<JsonDocument> intermediary_generations_json() {
    TRY_ASSIGN(auto generations, net::fetch_intermediary_generations());
    JsonDocument list = JsonDocument::array();
    list.push_back(generation_entry(generations.latest, generations));
    // Equal numbers give a single entry marked both latest and stable, whereas the text form still
    // prints two lines. Latest 2 and stable 1 give two entries, 2 first.
    if (generations.stable != generations.latest) {
        list.push_back(generation_entry(generations.stable, generations));
    }
    return list;
}

Result<JsonDocument> loader_versions_json(const Matches& matches) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    TRY_ASSIGN(auto all_versions, net::fetch_loader_versions(generation));
    TRY_ASSIGN(auto type, get_loader_type(matches));
    const ui::Betas betas = matches.flag("show-betas") ? ui::Betas::shown : ui::Betas::hidden;
    const std::vector<net::LoaderVersion>& versions = all_versions[type];

    JsonDocument list = JsonDocument::array();
    // Goes by index because the position decides what is latest. If the filter rejects A and B out
    // of A, B, C, the document holds A, marked latest, and C.
    for (std::size_t i = 0; i < versions.size(); ++i) {
        const net::LoaderVersion& version = versions[i];
        // The text names the first one as the latest, whatever it is.
        if (i != 0 && !ui::shows_loader_version(betas, version)) {
            continue;
        }
        JsonDocument entry;
        entry["version"] = version.version;
        entry["stable"] = version.is_stable();
        entry["latest"] = i == 0;
        entry["loader_type"] = std::string(net::loader_name(type));
        entry["maven"] = version.maven;
        // The generation that was asked for, the same in every entry; it is null when the option
        // gave none.
        entry["generation"] = generation_value(generation);
        list.push_back(std::move(entry));
    }
    return list;
}

Result<JsonDocument> game_versions_json(const Matches& matches) {
    TRY_ASSIGN(auto generation, read_generation(matches));
    const ui::GameVersionFilter filter{matches.flag("show-snapshots"),
                                       matches.flag("show-historical")};
    TRY_ASSIGN(auto information, ui::get_minecraft_information(generation));

    JsonDocument list = JsonDocument::array();
    // Walks the version records themselves, not the ids that the text form uses, because each
    // entry also needs the type, the release time and the historical mark. Entries keep the order
    // of information.versions.
    for (const net::MinecraftVersion& version : information.versions) {
        if (!ui::shows_game_version(filter, version)) {
            continue;
        }
        JsonDocument entry;
        entry["id"] = version.id;
        entry["type"] = version.type;
        entry["release_time"] = actions::client::format_utc_time(version.release_time);
        entry["historical"] = version.is_historical();
        entry["sides"] = sides_of(information, version.id);
        entry["generation"] = generation_value(generation);
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace pellaro::cli

/*
 * Turns resolved versions into the text or JSON of an instance's files and leaves the writing to
 * the caller. Some contents come from templates, filled by placeholder name or by slot position;
 * the LWJGL and Plix patches are built as JSON objects and serialized. Values bound for a JSON
 * template are escaped first, while instance.cfg takes its name as it is, so that name has to come
 * from instance_name(). The uids worked out here name both a patch file and its component, so the
 * two must stay equal.
 */
#include "actions/prism_pack/instance_files.hpp"

#include "i18n/i18n.hpp"
#include "net/endpoints.hpp"
#include "net/json_parse.hpp"
#include "resources.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"

namespace pellaro::actions::prism_pack {
namespace {

// The first character only: "2.9.4" gives "2", and an empty version gives an empty view. The view
// points into the argument and must not outlive it.
std::string_view lwjgl_major(std::string_view lwjgl_version) {
    return lwjgl_version.substr(0, 1);
}

std::string loader_component_name(net::LoaderType loader) {
    return std::string(net::loader_display_name(loader)) + " Loader";
}

// Fills the "{}" slots of `pattern` from left to right. The pattern is scanned once, so a value
// that itself holds "{}" is never filled again.
std::string fill_slots(std::string_view pattern, const std::vector<std::string_view>& values) {
    std::string out;
    std::size_t next_value = 0;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t slot = pattern.find("{}", pos);
        // Running out of values ends the filling and copies the rest unchanged: "a{}b{}" with the
        // single value "x" gives "axb{}". Surplus values are ignored.
        if (slot == std::string_view::npos || next_value == values.size()) {
            out += pattern.substr(pos);
            return out;
        }
        out += pattern.substr(pos, slot - pos);
        out += values[next_value++];
        pos = slot + 2;
    }
}

// `value` as the contents of a JSON string. The JSON templates hold their placeholders only
// inside strings, and remote text fills them: escaped, a quotation mark or a backslash cannot end
// the string or add keys, a control character cannot break the file, and a value without such
// characters (non-ASCII text included) is inserted byte for byte.
Result<std::string> json_string_contents(std::string_view value) {
    // Serializing a JSON string does the escaping, and the outer quotation marks are then cut off:
    // a"b is dumped as "a\"b" and comes back as a\"b, ready to sit between the template's own
    // quotation marks.
    TRY_ASSIGN(const std::string quoted, net::dump_json(nlohmann::ordered_json(value), -1));
    return quoted.substr(1, quoted.size() - 2);
}

// All values are escaped before the template is touched, so one that cannot be serialized fails
// the whole call and no partly filled text is returned.
Result<std::string> fill_json_template(std::string_view text,
                                       const std::vector<Placeholder>& values) {
    std::vector<Placeholder> escaped;
    for (const auto& [name, value] : values) {
        TRY_ASSIGN(std::string contents, json_string_contents(value));
        escaped.emplace_back(name, std::move(contents));
    }
    return fill_template(text, escaped);
}

}  // namespace

std::string fill_template(std::string_view text, const std::vector<Placeholder>& values) {
    std::string out(text);
    // Each placeholder runs over the result of the previous one, so order matters: with a = "${b}"
    // followed by b = "x", the text "${a}" ends as "x"; with b first it ends as "${b}".
    for (const auto& [name, value] : values) {
        const std::string key = "${" + std::string(name) + "}";
        std::string filled;
        std::size_t pos = 0;
        // The search resumes behind the hit in the old text, so a value that contains its own key
        // is not expanded again and the loop ends.
        for (std::size_t hit = out.find(key); hit != std::string::npos; hit = out.find(key, pos)) {
            filled.append(out, pos, hit - pos);
            filled += value;
            pos = hit + key.size();
        }
        // The tail after the last hit, or the whole text when the key does not occur.
        filled.append(out, pos);
        out = std::move(filled);
    }
    return out;
}

// The caller names the LWJGL patch file with this uid and mmc_pack() puts the same one into the
// component list. The returned view refers to a string literal, so it stays valid after the
// argument is gone.
std::string_view lwjgl_uid(std::string_view lwjgl_version) {
    return lwjgl_major(lwjgl_version) == "3" ? "org.lwjgl3" : "org.lwjgl";
}

Result<std::string> intermediary_maven(const net::IntermediaryVersion& intermediary) {
    // The colon is part of the comparison, so version 1.8.9 does not match a coordinate ending in
    // ":11.8.9".
    const std::string suffix = ":" + intermediary.version;
    const std::string_view maven = intermediary.maven;
    if (!maven.ends_with(suffix)) {
        return fail(i18n::translate("mmc.error.failed_to_retrieve_intermediary_coordinates"));
    }
    return std::string(maven.substr(0, maven.size() - suffix.size()));
}

Result<std::string> instance_name(std::uint32_t generation, net::LoaderType loader,
                                  std::string_view game_version_id) {
    // generation_of_name() in inspect.cpp takes this wording apart and calls this function to
    // confirm it. Change both together; instances named with the old wording would then no longer
    // yield their generation.
    std::string name = "Pellaro Gen" + std::to_string(generation) + " " +
                       std::string(net::loader_display_name(loader)) + " " +
                       std::string(game_version_id);
    // Checked on the whole name, since that is what becomes the folder or archive name.
    if (!util::is_safe_file_name(name)) {
        return fail("Game version '" + std::string(game_version_id) +
                    "' cannot be used in an instance name");
    }
    return name;
}

// Returned as parsed JSON, not as text, because library and Plix components are still appended to
// its "components" before it is written.
Result<nlohmann::ordered_json> mmc_pack(const PackValues& values) {
    TRY_ASSIGN(
        const std::string filled,
        fill_json_template(resources::text("templates/mmc-pack.json"),
                           {{"mc_version", values.mc_version},
                            {"intermediary_ver", values.intermediary_version},
                            {"loader_version", values.loader_version},
                            {"loader_name", loader_component_name(values.loader)},
                            {"loader_uid", std::string(net::loader_component_id(values.loader))},
                            {"lwjgl_version", values.lwjgl_version},
                            {"lwjgl_major_ver", std::string(lwjgl_major(values.lwjgl_version))},
                            {"lwjgl_uid", std::string(lwjgl_uid(values.lwjgl_version))}}));
    // The parser reports errors by throwing; they are turned into a failed Result here like the
    // other errors of these functions.
    try {
        return nlohmann::ordered_json::parse(filled);
    } catch (const nlohmann::ordered_json::exception& e) {
        return fail(InstallerError::json(e));
    }
}

// `intermediary_maven` is the coordinate without its version, as the function of that name returns
// it. The install writes this text to the patch that inspect() later reads to recognise the
// instance.
Result<std::string> intermediary_patch(std::string_view mc_version,
                                       std::string_view intermediary_version,
                                       std::string_view intermediary_maven) {
    // The repository is ours and filled first, so no remote text is scanned for it.
    return fill_json_template(resources::text("templates/intermediary-patch.json"),
                              {{"maven_url", net::endpoints().maven},
                               {"mc_version", std::string(mc_version)},
                               {"intermediary_ver", std::string(intermediary_version)},
                               {"intermediary_maven", std::string(intermediary_maven)}});
}

// No JSON escaping here: the file is made of key=value lines, where an added backslash would
// become part of the name.
std::string instance_cfg(std::string_view instance_name) {
    return fill_template(resources::text("templates/instance.cfg"),
                         {{"profile_name", std::string(instance_name)}});
}

Result<LibraryUpgrade> library_upgrade(const net::ProfileJsonLibrary& library) {
    const std::string_view name = library.name;
    const std::size_t first = name.find(':');
    const std::size_t last = name.rfind(':');
    // No colon at all gives npos; a single colon is both the first and the last.
    if (first == std::string_view::npos || first == last) {
        return fail("Library upgrade '" + library.name +
                    "' is not a maven coordinate (group:artifact:version)");
    }
    // Traced for "org.example:lib:1.2": the colons are at 11 and 15, so the artifact is "lib", the
    // version "1.2", and the uid starts as "org.example:lib" and becomes "org.example.lib" below.
    // With more parts, the middle ones all stay in the artifact: "g:a:b:1" gives "a:b".
    LibraryUpgrade upgrade{library.name, library.url, std::string(name.substr(0, last)),
                           std::string(name.substr(first + 1, last - first - 1)),
                           std::string(name.substr(last + 1))};
    // The uid becomes a file name, and Windows does not allow ":" in one.
    for (char& c : upgrade.uid) {
        if (c == ':') {
            c = '.';
        }
    }
    // Checked as the patch's name and as the name written beside it before it takes its own: one
    // too long for the file system would fail half-way through the instance.
    if (!util::is_safe_file_name(upgrade.uid) ||
        !util::is_storable_file_name(upgrade.uid + ".json") ||
        !util::is_storable_file_name(
            util::temporary_name(upgrade.uid + ".json", util::k_whole_file_tag))) {
        return fail("Library upgrade '" + library.name + "' does not give a safe patch file name");
    }
    return upgrade;
}

Result<std::string> library_patch(const LibraryUpgrade& upgrade) {
    std::vector<std::string> slots;
    // The template's slots have no names, so this order is the only link between a value and its
    // place; it must follow the order of the slots in the template.
    for (const std::string* value :
         {&upgrade.name, &upgrade.url, &upgrade.artifact, &upgrade.uid, &upgrade.version}) {
        TRY_ASSIGN(std::string contents, json_string_contents(*value));
        slots.push_back(std::move(contents));
    }
    // The views point into `slots`, so they are made only once it is complete: growing the vector
    // moves its strings and could leave earlier views dangling.
    return fill_slots(resources::text("templates/library-patch.json"),
                      std::vector<std::string_view>(slots.begin(), slots.end()));
}

Result<std::string> lwjgl_patch(std::string_view lwjgl_version) {
    // Built as an object, so the serializer does the escaping. ordered_json keeps insertion order,
    // which makes the order of these assignments the key order in the file.
    nlohmann::ordered_json patch;
    patch["formatVersion"] = 1;
    // Version "3.3.3" gives the name "LWJGL 3" and the uid "org.lwjgl3".
    patch["name"] = "LWJGL " + std::string(lwjgl_major(lwjgl_version));
    patch["type"] = "release";
    patch["uid"] = lwjgl_uid(lwjgl_version);
    patch["version"] = lwjgl_version;
    return net::dump_json(patch, -1);
}

Result<std::string> plix_patch(std::string_view plix_version) {
    nlohmann::ordered_json agent;
    agent["name"] = "net.pellaromc:plix:" + std::string(plix_version);
    agent["url"] = net::endpoints().maven + "/releases/";
    nlohmann::ordered_json patch;
    patch["formatVersion"] = 1;
    patch["name"] = "Plix";
    patch["type"] = "release";
    // The same uid goes into the added component and the patch's file name, and read_components()
    // looks for it to find the Plix version.
    patch["uid"] = k_plix_uid;
    patch["version"] = plix_version;
    // array() spells out a list of one; braces around a single JSON value can otherwise be taken
    // as a copy of that value.
    patch["+agents"] = nlohmann::ordered_json::array({agent});
    return net::dump_json(patch, -1);
}

nlohmann::ordered_json added_component(std::string_view name, std::string_view version,
                                       std::string_view uid) {
    nlohmann::ordered_json component;
    component["cachedName"] = name;
    // There is no "version" key, so code reading the component list back has to look at
    // "cachedVersion", as read_components() does.
    component["cachedVersion"] = version;
    component["uid"] = uid;
    return component;
}

}  // namespace pellaro::actions::prism_pack

/*
 * Turns the vanilla launch JSON of a game version into the patch text an instance stores.
 * get_mmc_launch_json fetches the text and hands it to convert_launch_json, which parses it once;
 * the helpers then read that one parsed document through pointers into it. The client download and
 * the library list are required and are extracted before the patch is begun, so their absence
 * gives an error naming the version and no partial text. The patch is an ordered JSON object, so
 * the sequence of assignments is also the key order of the output.
 */
#include "actions/prism_pack/launch_json.hpp"

#include <optional>

#include "actions/prism_pack/instance_files.hpp"
#include "net/json_parse.hpp"
#include "util/text.hpp"

namespace pellaro::actions::prism_pack {
namespace {

using Json = nlohmann::ordered_json;

// The parser reports malformed text by throwing; the exception is caught here and turned into a
// failed Result, so callers handle it like any other error.
Result<Json> parse_vanilla(std::string_view vanilla_text) {
    try {
        return Json::parse(vanilla_text);
    } catch (const Json::exception& e) {
        return fail(InstallerError::json(e));
    }
}

// The value of `key` in `object`, or nothing when absent or null.
const Json* present(const Json& object, std::string_view key) {
    // find() on a value that is not an object gives end(), so such a value reads as having no key.
    // The returned pointer refers into `object` and is valid only while that object lives
    // unchanged.
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return nullptr;
    }
    return &*found;
}

// Wraps the vanilla client download as the library entry used for "mainJar". For 1.20.1 the name
// becomes com.mojang:minecraft:1.20.1:client, and the "client" object is copied whole under
// "downloads"."artifact".
Result<Json> main_jar(const Json& vanilla, std::string_view game_version_id) {
    const Json* downloads = present(vanilla, "downloads");
    const Json* client =
        downloads != nullptr && downloads->is_object() ? present(*downloads, "client") : nullptr;
    if (client == nullptr || !client->is_object()) {
        return fail("The launch JSON of Minecraft " + std::string(game_version_id) +
                    " has no client download");
    }
    Json jar;
    jar["downloads"] = Json::object({{"artifact", *client}});
    jar["name"] = "com.mojang:minecraft:" + std::string(game_version_id) + ":client";
    return jar;
}

bool is_asm_library(const Json& library) {
    if (!library.is_object()) {
        return false;
    }
    const Json* name = present(library, "name");
    return name != nullptr && name->is_string() &&
           name->get_ref<const std::string&>().find("org.ow2.asm") != std::string::npos;
}

// The vanilla libraries without ASM, which the loader brings in its own version.
Result<Json> libraries(const Json& vanilla, std::string_view game_version_id) {
    const Json* all = present(vanilla, "libraries");
    if (all == nullptr || !all->is_array()) {
        return fail("The launch JSON of Minecraft " + std::string(game_version_id) +
                    " has no library list");
    }
    // Starts as an explicit array so that the result is [] rather than null when nothing is kept.
    Json kept = Json::array();
    for (const Json& library : *all) {
        if (!is_asm_library(library)) {
            kept.push_back(library);
        }
    }
    return kept;
}

// Accepts null so that the result of present() can be passed straight in; a missing or non-string
// value counts as not containing `part`.
bool is_string_containing(const Json* value, std::string_view part) {
    return value != nullptr && value->is_string() &&
           value->get_ref<const std::string&>().find(part) != std::string::npos;
}

// The game arguments as one space-separated line, together with which of the two vanilla forms
// they came from.
struct GameArguments {
    std::string text;
    bool from_argument_list = false;  // the 1.13+ form, which needs the first thread on macOS
};

// Reads the older single string first, then lets a non-empty "arguments"."game" list replace it.
// With neither form the text stays empty, which is not an error.
GameArguments game_arguments(const Json& vanilla) {
    GameArguments result;
    if (const Json* legacy = present(vanilla, "minecraftArguments");
        legacy != nullptr && legacy->is_string()) {
        result.text = legacy->get<std::string>();
    }
    const Json* arguments = present(vanilla, "arguments");
    const Json* game =
        arguments != nullptr && arguments->is_object() ? present(*arguments, "game") : nullptr;
    if (game == nullptr || !game->is_array() || game->empty()) {
        return result;
    }
    std::string joined;
    for (const Json& argument : *game) {
        // Only plain strings are joined; entries of another type, such as the objects that carry
        // rules, are skipped. ["--username", "${name}", {...}] gives "--username ${name}", with
        // the placeholder left as it is.
        if (argument.is_string()) {
            joined += argument.get_ref<const std::string&>();
            joined += ' ';
        }
    }
    result.text = std::string(util::trim(joined));
    // Set for a non-empty list even if it held no strings, since the trait depends on the form and
    // not on the text.
    result.from_argument_list = true;
    return result;
}

// Prism refuses the whole patch when one of these is null, so a missing one stays missing.
void copy_if_present(Json& patch, const Json& vanilla, const char* key) {
    if (const Json* value = present(vanilla, key)) {
        patch[key] = *value;
    }
}

}  // namespace

Result<std::string> convert_launch_json(std::string_view vanilla_text,
                                        std::string_view game_version_id,
                                        std::string_view lwjgl_version,
                                        const nlohmann::ordered_json& loader_profile) {
    // Checked before parsing because the version is written into "requires" below and also selects
    // the uid there.
    if (lwjgl_version.empty()) {
        return fail("No LWJGL version for Minecraft " + std::string(game_version_id));
    }
    TRY_ASSIGN(const Json vanilla, parse_vanilla(vanilla_text));
    if (!vanilla.is_object()) {
        return fail("The launch JSON of Minecraft " + std::string(game_version_id) +
                    " is not an object");
    }
    TRY_ASSIGN(Json jar, main_jar(vanilla, game_version_id));
    TRY_ASSIGN(Json kept_libraries, libraries(vanilla, game_version_id));

    // Traits are collected first and written only if there are any, so a version without them gets
    // no "+traits" key.
    Json traits = Json::array();
    if (is_string_containing(present(vanilla, "mainClass"), "launchwrapper")) {
        traits.push_back("texturepacks");
    }
    GameArguments arguments = game_arguments(vanilla);
    if (arguments.from_argument_list) {
        traits.push_back("FirstThreadOnMacOS");
    }

    Json patch = Json::object();
    copy_if_present(patch, vanilla, "assetIndex");
    patch["compatibleJavaMajors"] = Json::array({25, 21, 17, 8});
    patch["compatibleJavaName"] = "java-runtime-epsilon";
    patch["formatVersion"] = 1;
    patch["libraries"] = std::move(kept_libraries);
    copy_if_present(patch, vanilla, "mainClass");
    patch["mainJar"] = std::move(jar);
    patch["minecraftArguments"] = std::move(arguments.text);
    patch["name"] = "Minecraft";
    copy_if_present(patch, vanilla, "releaseTime");
    // The same version fills both fields: 3.3.1 suggests 3.3.1 of org.lwjgl3, while 2.9.4 suggests
    // 2.9.4 of org.lwjgl.
    patch["requires"] = Json::array(
        {Json::object({{"suggests", lwjgl_version}, {"uid", lwjgl_uid(lwjgl_version)}})});
    copy_if_present(patch, vanilla, "type");
    patch["uid"] = "net.minecraft";
    patch["version"] = game_version_id;
    if (!traits.empty()) {
        patch["+traits"] = std::move(traits);
    }
    // Prism rejects a patch whose "+jvmArgs" holds anything but strings.
    if (auto jvm = net::meta::jvm_arguments(loader_profile)) {
        patch["+jvmArgs"] = *jvm;
    }
    return net::dump_json(patch, 2);
}

Result<std::string> get_mmc_launch_json(const net::MinecraftVersion& game_version,
                                        net::Generation generation, std::string_view lwjgl_version,
                                        const nlohmann::ordered_json& loader_profile) {
    TRY_ASSIGN(const auto vanilla, net::manifest::fetch_launch_json(game_version, generation));
    return convert_launch_json(vanilla.text, game_version.id, lwjgl_version, loader_profile);
}

}  // namespace pellaro::actions::prism_pack

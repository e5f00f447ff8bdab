#include "actions/prism_pack/prism_pack.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "actions/prism_pack/clipboard.hpp"
#include "actions/prism_pack/instance_files.hpp"
#include "actions/prism_pack/launch_json.hpp"
#include "actions/writer.hpp"
#include "i18n/i18n.hpp"
#include "net/endpoints.hpp"
#include "net/json_parse.hpp"
#include "net/maven.hpp"
#include "resources.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::prism_pack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A library upgrade with its patch file.
struct LibraryPatch {
    LibraryUpgrade upgrade;
    std::string text;
};

// Everything an instance is made of, resolved before the first file is written.
struct Instance {
    std::string name;
    std::uint32_t generation = 0;  // the one the name was made with
    fs::path path;                 // the folder, or the zip archive
    std::string cfg;
    std::string intermediary_patch;
    std::string game_patch;
    std::vector<LibraryPatch> library_patches;
    net::LwjglInfo lwjgl;
    std::optional<std::string> lwjgl_patch;  // only when LWJGL is not on the vendor's repository
    std::optional<std::string> plix_version;
    Json pack;
};

Result<fs::path> prepare_output_directory(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(dir, ec)) {
        ec = util::make_directories(dir);
        if (ec) {
            return fail(InstallerError::io(ec, dir));
        }
    }
    fs::path canonical = fs::canonical(dir, ec);
    if (ec) {
        return fail(InstallerError::io(ec, dir));
    }
    return canonical;
}

Result<net::LwjglInfo> find_lwjgl(const net::MinecraftVersion& game_version) {
    TRY_ASSIGN(net::LwjglInfo lwjgl, net::find_lwjgl_url_version(game_version));
    // The LWJGL major is the version's first character; without one there is no LWJGL to name.
    if (lwjgl.version.empty()) {
        return fail(i18n::translate("manifest.error.no_lwjgl", {{"mc_version", game_version.id}}));
    }
    return lwjgl;
}

fs::path instance_path(const fs::path& output_dir, const std::string& name, GenerateZip zip) {
    return output_dir / util::path_from_utf8(zip == GenerateZip::yes ? name + ".zip" : name);
}

// An error while asking counts as absent: creating the folder later reports the real problem.
Status refuse_existing_instance(const fs::path& path) {
    std::error_code ec;
    if (fs::exists(path, ec)) {
        return fail(i18n::translate("mmc.error.instance_already_exists"));
    }
    return {};
}

Result<std::vector<LibraryPatch>> fetch_library_patches(const InstallInputs& inputs) {
    TRY_ASSIGN(const auto libraries,
               net::fetch_profile_libraries(inputs.game_version.id, inputs.generation));
    std::vector<LibraryPatch> patches;
    for (const net::ProfileJsonLibrary& library : libraries) {
        TRY_ASSIGN(LibraryUpgrade upgrade, library_upgrade(library));
        TRY_ASSIGN(std::string text, library_patch(upgrade));
        patches.push_back({std::move(upgrade), std::move(text)});
    }
    return patches;
}

Result<std::optional<std::string>> lwjgl_patch_if_needed(const net::LwjglInfo& lwjgl) {
    if (lwjgl.url.starts_with(net::endpoints().vendor_libraries)) {
        return std::nullopt;
    }
    TRY_ASSIGN(std::string patch, lwjgl_patch(lwjgl.version));
    return patch;
}

// The tag of the folder that an instance is built in beside its final name.
constexpr std::string_view k_staging_tag = ".tmp-";

// Checked before the first write: a name too long for the file system, the instance's own or the
// temporary one beside it, would fail only once files are written.
Status refuse_unstorable_name(const Instance& instance, GenerateZip zip,
                              std::string_view game_version_id) {
    const std::string name = util::path_text(instance.path.filename());
    const std::string_view tag = zip == GenerateZip::yes ? util::k_whole_file_tag : k_staging_tag;
    if (!util::is_storable_file_name(name) ||
        !util::is_storable_file_name(util::temporary_name(name, tag))) {
        return fail("Game version '" + std::string(game_version_id) +
                    "' makes the instance name too long for a file name");
    }
    return {};
}

Status write_patches(Writer& writer, Instance& instance, const ProgressSender& progress) {
    Json& components = instance.pack["components"];
    send_progress(progress, 0.75F, i18n::translate("mmc.info.adding_library_components"));
    for (const auto& [upgrade, text] : instance.library_patches) {
        TRY(writer.write_file("patches/" + upgrade.uid + ".json", text));
        components.push_back(added_component(upgrade.artifact, upgrade.version, upgrade.uid));
    }
    if (instance.lwjgl_patch) {
        TRY(writer.write_file("patches/" + std::string(lwjgl_uid(instance.lwjgl.version)) + ".json",
                              *instance.lwjgl_patch));
    }
    if (instance.plix_version) {
        TRY_ASSIGN(const std::string plix, plix_patch(*instance.plix_version));
        TRY(writer.write_file("patches/" + std::string(k_plix_uid) + ".json", plix));
        components.push_back(added_component("Plix", *instance.plix_version, k_plix_uid));
    }
    return {};
}

// The files an update replaces, each written beside its name and renamed over it: the patches
// first, the component list that names them last. instance.cfg, the icon and the game folder
// stay the user's.
Status write_update(Writer& writer, Instance& instance, const ProgressSender& progress) {
    TRY(writer.create_dir("patches"));
    TRY(writer.write_file("patches/net.fabricmc.intermediary.json", instance.intermediary_patch));
    TRY(writer.write_file("patches/net.minecraft.json", instance.game_patch));
    TRY(write_patches(writer, instance, progress));
    TRY_ASSIGN(const std::string pack, net::dump_json(instance.pack, 2));
    return writer.write_file("mmc-pack.json", pack);
}

Status write_instance(Writer& writer, Instance& instance, const ProgressSender& progress) {
    const auto icon = resources::bytes("icon/pellaro.png");
    TRY(writer.write_file("instance.cfg", instance.cfg));
    TRY(writer.write_file(
        "pellaro.png", std::string_view(reinterpret_cast<const char*>(icon.data()), icon.size())));
    return write_update(writer, instance, progress);
}

// The new archive takes the old one's place only once it is whole: a failure keeps the old zip.
Status write_zip(Instance& instance, const ProgressSender& progress, InstallReport& report) {
    send_progress(progress, 0.65F, i18n::translate("mmc.info.generating_instance_zip"));
    TRY_ASSIGN(const auto zip, ZipArchiveWriter::create(instance.path, util::Placement::replace));
    TRY(write_instance(*zip, instance, progress));
    TRY(zip->finish());
    report.add_written(util::path_text(instance.path.filename()));
    return {};
}

// Built beside its name and moved there whole: a failure half-way leaves no half instance that
// would block the next attempt, and one that appeared meanwhile is not taken over.
Status write_folder(Instance& instance, const ProgressSender& progress, InstallReport& report) {
    send_progress(progress, 0.65F, i18n::translate("mmc.info.generating_output_files"));
    TRY(refuse_existing_instance(instance.path));
    auto staged = util::StagedFolder::create(instance.path, k_staging_tag);
    if (!staged) {
        return fail(InstallerError::io(staged.error(), instance.path));
    }
    const std::string name = util::path_text(instance.path.filename());
    std::vector<std::string> written{name};
    DirectoryWriter folder(staged->path());
    RecordingWriter recording(folder, name + "/", written);
    TRY(write_instance(recording, instance, progress));
    if (const std::error_code ec = staged->commit()) {
        std::error_code ignored;
        if (fs::exists(fs::symlink_status(instance.path, ignored))) {
            return fail(i18n::translate("mmc.error.instance_already_exists"));
        }
        return fail(InstallerError::io(ec, instance.path));
    }
    report.written.insert(report.written.end(), written.begin(), written.end());
    return {};
}

// The instance's contents that follow from the versions: the component list, the intermediary
// and game patches. Asks the services; writes nothing.
Status prepare_contents(Instance& instance, const InstallInputs& inputs, const std::string& maven) {
    TRY_ASSIGN(instance.pack,
               mmc_pack({inputs.game_version.id, inputs.intermediary_version.version,
                         inputs.loader_version.version, inputs.loader, instance.lwjgl.version}));
    TRY_ASSIGN(
        instance.intermediary_patch,
        intermediary_patch(inputs.game_version.id, inputs.intermediary_version.version, maven));
    TRY_ASSIGN(const net::meta::LaunchProfile loader_profile,
               net::meta::fetch_launch_json(inputs.intermediary_version.version, inputs.loader,
                                            inputs.loader_version.version, inputs.generation,
                                            net::meta::Side::client, inputs.game_version.id));
    TRY_ASSIGN(instance.game_patch,
               get_mmc_launch_json(inputs.game_version, inputs.generation, instance.lwjgl.version,
                                   loader_profile.json));
    return {};
}

// Steps up to the instance name: the versions, the filled templates and the game patch.
Result<Instance> prepare_instance(const ProgressSender& progress, const InstallInputs& inputs,
                                  const fs::path& output_dir, GenerateZip generate_zip) {
    send_progress(progress, 0.2F, i18n::translate("mmc.info.fetching_version_information"));
    TRY_ASSIGN(const std::string maven, intermediary_maven(inputs.intermediary_version));
    Instance instance;
    TRY_ASSIGN(instance.lwjgl, find_lwjgl(inputs.game_version));
    TRY_ASSIGN(const std::uint32_t generation, net::resolve_generation(inputs.generation));
    instance.generation = generation;
    // Named before the id fills the templates: an id that cannot name the instance is reported as
    // such, not as the broken JSON it may make of the component list.
    TRY_ASSIGN(instance.name, instance_name(generation, inputs.loader, inputs.game_version.id));
    instance.path = instance_path(output_dir, instance.name, generate_zip);
    TRY(refuse_unstorable_name(instance, generate_zip, inputs.game_version.id));

    send_progress(progress, 0.4F, i18n::translate("mmc.info.transforming_templates"));
    TRY(prepare_contents(instance, inputs, maven));
    instance.cfg = instance_cfg(instance.name);
    if (generate_zip == GenerateZip::no) {
        TRY(refuse_existing_instance(instance.path));
    }
    return instance;
}

// ASCII letters only: uids are maven coordinates, and the patch files may land on a file system
// that ignores case (Windows, macOS).
bool same_uid(std::string_view a, std::string_view b) {
    return util::equals_ignoring_ascii_case(a, b);
}

// A library upgrade whose uid another component already has would replace that component's patch
// (the game's, say) or be listed twice: refused, naming it, before anything is written.
Status refuse_colliding_uids(const Instance& instance) {
    std::vector<std::string> taken;
    for (const Json& component : instance.pack["components"]) {
        taken.push_back(component.at("uid").get<std::string>());
    }
    if (instance.plix_version) {
        taken.emplace_back(k_plix_uid);
    }
    for (const auto& [upgrade, text] : instance.library_patches) {
        const auto same = [&](const std::string& uid) { return same_uid(uid, upgrade.uid); };
        if (const auto other = std::ranges::find_if(taken, same); other != taken.end()) {
            const std::string as = *other == upgrade.uid ? "" : " (as '" + *other + "')";
            return fail("Library upgrade '" + upgrade.name + "' gives the patch name '" +
                        upgrade.uid + "', which the instance already uses" + as);
        }
        taken.push_back(upgrade.uid);
    }
    return {};
}

// The Plix version, the library upgrades and the LWJGL patch, all checked before any write.
Status add_library_information(Instance& instance, const ProgressSender& progress,
                               const InstallInputs& inputs, IncludePlix include_plix) {
    send_progress(progress, 0.5F, i18n::translate("mmc.info.fetching_library_information"));
    if (include_plix == IncludePlix::yes) {
        TRY_ASSIGN(const net::MavenVersion plix, net::get_latest_version("plix"));
        instance.plix_version = plix.version;
    }
    TRY_ASSIGN(instance.library_patches, fetch_library_patches(inputs));
    send_progress(
        progress, 0.6F,
        i18n::translate("mmc.info.found_library_upgrades",
                        {{"num_libraries", std::to_string(instance.library_patches.size())}}));
    TRY_ASSIGN(instance.lwjgl_patch, lwjgl_patch_if_needed(instance.lwjgl));
    return refuse_colliding_uids(instance);
}

}  // namespace

Result<InstallReport> install(const ProgressSender& progress, const InstallInputs& inputs,
                              const std::filesystem::path& dir, CopyProfilePath copy_profile_path,
                              GenerateZip generate_zip, IncludePlix include_plix) {
    send_progress(progress, 0.1F, install_message("mmc.info.starting_installation", inputs, dir));
    TRY_ASSIGN(const fs::path output_dir, prepare_output_directory(dir));
    TRY_ASSIGN(Instance instance, prepare_instance(progress, inputs, output_dir, generate_zip));
    TRY(add_library_information(instance, progress, inputs, include_plix));
    InstallReport report = report_for(inputs, output_dir, include_plix);
    report.generation = instance.generation;
    report.plix_version = instance.plix_version;
    report.profile_name = instance.name;
    TRY(generate_zip == GenerateZip::yes ? write_zip(instance, progress, report)
                                         : write_folder(instance, progress, report));
    // Every file is complete (the zip closed) before the path is offered for pasting.
    if (copy_profile_path == CopyProfilePath::yes) {
        TRY(set_clipboard_text(util::path_text(instance.path)));
    }
    send_progress(progress, 1.0F, i18n::translate("mmc.info.done"));
    return report;
}

Result<InstallReport> update(const ProgressSender& progress, const InstallInputs& inputs,
                             const std::filesystem::path& folder, IncludePlix include_plix) {
    send_progress(progress, 0.1F,
                  install_message("mmc.info.starting_installation", inputs, folder));
    std::error_code ec;
    const fs::path instance_dir = fs::canonical(folder, ec);
    if (ec) {
        return fail(InstallerError::io(ec, folder));
    }
    send_progress(progress, 0.2F, i18n::translate("mmc.info.fetching_version_information"));
    TRY_ASSIGN(const std::string maven, intermediary_maven(inputs.intermediary_version));
    Instance instance;
    instance.path = instance_dir;
    TRY_ASSIGN(instance.lwjgl, find_lwjgl(inputs.game_version));
    TRY_ASSIGN(instance.generation, net::resolve_generation(inputs.generation));
    TRY(prepare_contents(instance, inputs, maven));
    TRY(add_library_information(instance, progress, inputs, include_plix));
    InstallReport report = report_for(inputs, instance_dir, include_plix);
    report.generation = instance.generation;
    report.plix_version = instance.plix_version;
    DirectoryWriter directory(instance_dir);
    RecordingWriter writer(directory, "", report.written);
    TRY(write_update(writer, instance, progress));
    send_progress(progress, 1.0F, i18n::translate("mmc.info.done"));
    return report;
}

}  // namespace pellaro::actions::prism_pack

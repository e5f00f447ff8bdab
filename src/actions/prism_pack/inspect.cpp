/*
 * Rebuilds an InstanceInstall from the files in an instance folder, or gives nothing when a
 * required piece is missing. inspect() wants a plain folder with a component list, then an
 * intermediary patch naming the project's library, then a game version and a loader among the
 * components. The instance name and the generation are read last and may stay empty, since a user
 * can edit that text. inspect_children() runs the same test on the entries of a directory.
 * Failures show only as empty results, with no reason attached.
 */
#include "actions/prism_pack/inspect.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>
#include <system_error>

#include "actions/folder_reading.hpp"
#include "actions/prism_pack/instance_files.hpp"
#include "util/files.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::prism_pack {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::size_t k_max_cfg_bytes = 1024 * 1024;
// Counts the directory entries visited, not the instances found, so files and foreign folders use
// it up too.
constexpr std::size_t k_max_children = 10000;

// The version of the project's intermediary library in the intermediary patch, which the install
// fills with the intermediary's maven coordinate.
std::optional<std::string> intermediary_version(const fs::path& folder) {
    auto patch = read_json_file(folder / "patches" / "net.fabricmc.intermediary.json");
    if (!patch || !patch->is_object()) {
        return std::nullopt;
    }
    const auto libraries = patch->find("libraries");
    if (libraries == patch->end() || !libraries->is_array()) {
        return std::nullopt;
    }
    // The first library with the prefix decides; the rest of its name is taken as the version.
    for (const Json& library : *libraries) {
        const auto name = string_at(library, "name");
        if (name && name->starts_with(k_intermediary_prefix)) {
            return name->substr(k_intermediary_prefix.size());
        }
    }
    return std::nullopt;
}

// The components of "mmc-pack.json" the install wrote: the game, the loader, Plix.
bool read_components(const Json& pack, InstanceInstall& install) {
    // `install` is filled along the way, so a false return can leave it half filled; inspect()
    // drops it in that case.
    const auto components = pack.is_object() ? pack.find("components") : pack.end();
    if (!pack.is_object() || components == pack.end() || !components->is_array()) {
        return false;
    }
    bool loader = false;
    for (const Json& component : *components) {
        const std::string uid = string_at(component, "uid").value_or("");
        // Components appended by added_component(), such as Plix, carry only "cachedVersion", so
        // without this fallback their version would come out empty.
        const std::string version =
            string_at(component, "version")
                .or_else([&] { return string_at(component, "cachedVersion"); })
                .value_or("");
        if (uid == "net.minecraft") {
            install.game_version = version;
        } else if (uid == k_plix_uid) {
            install.plix_version = version;
        }
        // If both loaders are listed, the later component in the file wins.
        for (const net::LoaderType type : {net::LoaderType::fabric, net::LoaderType::quilt}) {
            if (uid == net::loader_component_id(type)) {
                install.loader = type;
                install.loader_version = version;
                loader = true;
            }
        }
    }
    // An empty loader version is accepted here, an empty game version is not.
    return loader && !install.game_version.empty();
}

// "name=" of instance.cfg, the line the install wrote.
std::string instance_cfg_name(const fs::path& folder) {
    const fs::path cfg = folder / "instance.cfg";
    if (!is_plain_file(cfg)) {
        return "";
    }
    auto text = util::read_regular_file(cfg, k_max_cfg_bytes);
    if (!text) {
        return "";
    }
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // A file with Windows line ends leaves "\r" on each line: "name=Foo\r" must give "Foo".
        std::string_view line = util::trim(rest.substr(0, end), "\r");
        if (line.starts_with("name=")) {
            return util::utf8_lossy(line.substr(5));
        }
        // A last line without "\n" leaves `rest` empty, which ends the loop.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return "";
}

// The generation of a name instance_name() made for this instance's loader and game version.
std::optional<std::uint32_t> generation_of_name(const InstanceInstall& install) {
    const std::string_view prefix = "Pellaro Gen";
    const std::string suffix =
        " " + std::string(net::loader_display_name(install.loader)) + " " + install.game_version;
    std::string_view name = install.name;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
        return std::nullopt;
    }
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    // Ten digits are enough for 4294967295, the largest generation, and keep std::stoull from
    // overflowing.
    if (digits.empty() || digits.size() > 10 ||
        !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::uint64_t value = std::stoull(std::string(digits));
    // Ten digits can still exceed 32 bits, as 9999999999 does. Building the name again also
    // rejects spellings the install would not produce: "Gen02" parses as 2, which gives "Gen2" and
    // does not match.
    if (value > UINT32_MAX || instance_name(static_cast<std::uint32_t>(value), install.loader,
                                            install.game_version) != install.name) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// Tests only that the file is there; its contents are not parsed until inspect().
bool is_instance_folder(const fs::path& folder) {
    return is_plain_file(folder / "mmc-pack.json");
}

std::optional<InstanceInstall> inspect(const fs::path& folder) {
    if (!is_plain_folder(folder) || !is_instance_folder(folder)) {
        return std::nullopt;
    }
    InstanceInstall install;
    install.folder = folder;
    auto intermediary = intermediary_version(folder);
    auto pack = read_json_file(folder / "mmc-pack.json");
    if (!intermediary || !pack || !read_components(*pack, install)) {
        return std::nullopt;
    }
    // The name must be set before the generation is derived, and the loader and game version were
    // already set by read_components(): generation_of_name() reads all three.
    install.intermediary_version = std::move(*intermediary);
    install.name = instance_cfg_name(folder);
    install.generation = generation_of_name(install);
    return install;
}

std::vector<InstanceInstall> inspect_children(const fs::path& dir) {
    std::vector<InstanceInstall> instances;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // A directory that cannot be opened gives an empty list, and an error while advancing ends the
    // loop with what was found so far; the error_code overloads report through `ec` instead of
    // throwing.
    for (std::size_t seen = 0; !ec && it != fs::directory_iterator() && seen < k_max_children;
         it.increment(ec), ++seen) {
        if (auto instance = inspect(it->path())) {
            instances.push_back(std::move(*instance));
        }
    }
    // Directory iteration has no fixed order, so sorting makes the result repeatable.
    std::ranges::sort(instances, {}, [](const InstanceInstall& i) { return i.folder; });
    return instances;
}

}  // namespace pellaro::actions::prism_pack

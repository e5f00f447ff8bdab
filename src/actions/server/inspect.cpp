/*
 * Recognises a server folder that this program installed and reports its versions and the state of
 * its libraries. inspect() opens the launch jar of each loader in turn, reads the main section of
 * its manifest, and turns the Class-Path into versions and a sorted library list.
 * fetch_library_records() needs the loader and intermediary versions found there to look up the
 * recorded sizes and digests, and check_libraries() then compares those records with the files,
 * refining the states that inspect() set. No state is kept between calls: the ServerInstall
 * carries everything from one step to the next.
 */
#include "actions/server/inspect.hpp"

#include <zip.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <system_error>

#include "actions/folder_reading.hpp"
#include "actions/server/artifact.hpp"
#include "actions/server/launch_jar.hpp"
#include "actions/zip_archive.hpp"
#include "net/decode.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Every launch jar the install writes holds the carried launcher's classes.
constexpr std::string_view k_launcher_class = "net/pellaromc/server_launcher/ServerLauncher.class";
constexpr std::string_view k_plix_main_class = "net.pellaromc.server_launcher.ServerLauncher";
constexpr std::string_view k_intermediary_dir = "libraries/net/pellaromc/verdane-intermediary/";
// The manifest the install writes is a few kilobytes; a larger one is none of ours.
constexpr zip_uint64_t k_max_manifest_bytes = 4 * 1024 * 1024;

struct LoaderDir {
    net::LoaderType loader;
    std::string_view libraries_dir;
};
// read_class_path() indexes this table by the numeric value of LoaderType, so the rows must stand
// in the enum's order. inspect() tries them in the same order, so the first row wins when a folder
// holds launch jars of both loaders.
constexpr std::array<LoaderDir, 2> k_loaders = {{
    {net::LoaderType::fabric, "libraries/net/fabricmc/fabric-loader/"},
    {net::LoaderType::quilt, "libraries/org/quiltmc/quilt-loader/"},
}};

// The main section's attributes, continuation lines joined.
using Attributes = std::map<std::string, std::string, std::less<>>;

// `last` points at the value a continuation line extends; map nodes do not move on insertion, so
// it stays valid. "Class-Path: libraries/a" followed by " b.jar" gives "libraries/ab.jar". A
// repeated key keeps the later value.
Attributes main_attributes(std::string_view text) {
    Attributes attributes;
    std::string* last = nullptr;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Trailing spaces must survive here: in a wrapped Class-Path, one may be the separator
        // between two entries.
        while (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) {
            break;  // the end of the main section
        }
        if (line.front() == ' ' && last != nullptr) {
            *last += line.substr(1);
            continue;
        }
        const std::size_t colon = line.find(": ");
        if (colon == std::string_view::npos) {
            // Without this reset, a continuation of the skipped line would be appended to the
            // attribute before it.
            last = nullptr;
            continue;
        }
        last = &attributes[std::string(line.substr(0, colon))];
        *last = std::string(line.substr(colon + 2));
    }
    return attributes;
}

bool has_entry(zip_t* archive, std::string_view name) {
    // The copy supplies the terminating null that libzip needs, which a string_view does not
    // promise. Raw mode compares the name's stored bytes without converting their encoding.
    return zip_name_locate(archive, std::string(name).c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::optional<std::string> read_small_manifest(zip_t* archive) {
    zip_stat_t stat;
    // The size is checked before anything is read, so an oversized entry is never loaded into
    // memory. An entry whose size libzip does not know is refused too.
    if (zip_stat(archive, k_jar_manifest_name.data(), ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0 || stat.size > k_max_manifest_bytes) {
        return std::nullopt;
    }
    auto text = read_manifest(archive, k_jar_manifest_name);
    return text ? std::optional(std::move(*text)) : std::nullopt;
}

// The manifest of `jar` when it is a launch jar of this program.
std::optional<Attributes> launch_jar_manifest(const fs::path& jar) {
    if (!is_plain_file(jar)) {
        return std::nullopt;
    }
    auto name = path_bytes(jar);
    if (!name) {
        return std::nullopt;
    }
    auto archive = open_archive(*name, ZIP_RDONLY);
    if (!archive || !has_entry(archive->get(), k_launcher_class)) {
        return std::nullopt;
    }
    auto text = read_small_manifest(archive->get());
    if (!text) {
        return std::nullopt;
    }
    Attributes attributes = main_attributes(*text);
    // The launcher class alone does not make a jar an install: inspect() takes the game version
    // from this attribute.
    if (!attributes.contains("Minecraft-Version")) {
        return std::nullopt;
    }
    return attributes;
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// A Class-Path entry is a relative URL: "%20" is a space.
std::string percent_decoded(std::string_view url) {
    std::string text;
    for (std::size_t i = 0; i < url.size(); ++i) {
        // A "%" without two hexadecimal digits after it is kept as it stands. For "%2F" the digits
        // give 2 * 16 + 15 = 47, which is "/".
        if (url[i] == '%' && i + 2 < url.size()) {
            const int high = hex_value(url[i + 1]);
            const int low = hex_value(url[i + 2]);
            if (high >= 0 && low >= 0) {
                text += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        text += url[i];
    }
    return text;
}

// Splits before decoding, so "my%20lib.jar" stays one entry although its decoded name holds a
// space. Repeated spaces yield no empty entries.
std::vector<std::string> class_path(std::string_view line) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t end = std::min(line.find(' ', start), line.size());
        if (end > start) {
            paths.push_back(percent_decoded(line.substr(start, end - start)));
        }
        start = end + 1;
    }
    return paths;
}

// Where a library lies, when it lies inside the server folder once every link is resolved.
std::optional<fs::path> inside_target(const fs::path& dir, const std::string& relative) {
    // This sees the decoded text, so an entry written as "%2e%2e/x" is judged as "../x".
    if (!util::is_valid_utf8(relative) || util::leaves_directory(relative) ||
        !util::is_safe_relative_path(relative)) {
        return std::nullopt;
    }
    const fs::path target = dir / util::path_from_utf8(relative);
    std::error_code ec;
    // The weak form accepts a path whose last parts do not exist, so an absent library can be
    // reported as missing and not as outside. The canonical paths serve the comparison; the caller
    // gets the unresolved one.
    const fs::path real = fs::weakly_canonical(target, ec);
    const fs::path real_dir = fs::canonical(dir, ec);
    if (ec || !relative_inside(real, real_dir)) {
        return std::nullopt;
    }
    return target;
}

// A folder in the library's place, or a path that cannot be queried, counts as missing, because
// is_regular_file() answers false for both.
ServerLibrary find_library(const fs::path& dir, std::string path) {
    const auto target = inside_target(dir, path);
    std::error_code ec;
    LibraryState state = !target                            ? LibraryState::outside
                         : fs::is_regular_file(*target, ec) ? LibraryState::present
                                                            : LibraryState::missing;
    return ServerLibrary{std::move(path), state, ""};
}

// The version folder of a library under `prefix` ("…/fabric-loader/0.16.5/…" gives 0.16.5).
std::optional<std::string> version_below(const std::string& path, std::string_view prefix) {
    if (!path.starts_with(prefix)) {
        return std::nullopt;
    }
    const std::size_t end = path.find('/', prefix.size());
    if (end == std::string::npos) {
        return std::nullopt;
    }
    return path.substr(prefix.size(), end - prefix.size());
}

// Both versions are taken from `path` before it is moved into the library entry. If several
// entries match a prefix, the last one sets the version; if none does, the version is left as it
// was.
void read_class_path(const fs::path& dir, const std::string& line, ServerInstall& install) {
    for (std::string& path : class_path(line)) {
        if (auto version = version_below(path, k_intermediary_dir)) {
            install.intermediary_version = *version;
        }
        if (auto version = version_below(
                path, k_loaders[static_cast<std::size_t>(install.loader)].libraries_dir)) {
            install.loader_version = *version;
        }
        install.libraries.push_back(find_library(dir, std::move(path)));
    }
}

std::string attribute(const Attributes& attributes, std::string_view key) {
    const auto found = attributes.find(key);
    return found == attributes.end() ? std::string() : found->second;
}

}  // namespace

std::optional<ServerInstall> inspect(const fs::path& dir) {
    for (const auto& [loader, libraries_dir] : k_loaders) {
        const fs::path jar = dir / launch_jar_name(loader);
        const std::optional<Attributes> manifest = launch_jar_manifest(jar);
        if (!manifest) {
            continue;
        }
        ServerInstall install;
        install.launch_jar = jar;
        // Must be set before read_class_path(), which picks the loader's library prefix by it.
        install.loader = loader;
        install.game_version = attribute(*manifest, "Minecraft-Version");
        install.plix = attribute(*manifest, "Main-Class") == k_plix_main_class;
        install.server_jar_present = is_plain_file(dir / "server.jar");
        read_class_path(dir, attribute(*manifest, "Class-Path"), install);
        // Class-Path holds them in the order their downloads ended, which differs between runs.
        std::ranges::sort(install.libraries, {}, &ServerLibrary::path);
        return install;
    }
    return std::nullopt;
}

Result<std::map<std::string, FileRecord>> fetch_library_records(const ServerInstall& install) {
    // inspect() leaves these empty when no Class-Path entry lies in the matching version folder.
    if (install.loader_version.empty() || install.intermediary_version.empty()) {
        return fail("The launch jar names no loader or intermediary library to look up");
    }
    TRY_ASSIGN(const auto profile,
               net::meta::fetch_launch_json(install.intermediary_version, install.loader,
                                            install.loader_version, std::nullopt,
                                            net::meta::Side::server, install.game_version));
    std::map<std::string, FileRecord> records;
    const auto libraries = profile.json.find("libraries");
    // A profile without a library array gives an empty map, with which check_libraries() changes
    // nothing.
    if (libraries == profile.json.end() || !libraries->is_array()) {
        return records;
    }
    for (const Json& library : *libraries) {
        const auto name = library.is_object() ? library.find("name") : library.end();
        if (!library.is_object() || name == library.end() || !name->is_string()) {
            continue;
        }
        // The key must equal the decoded Class-Path entry: a.b:c:1 becomes
        // "libraries/a/b/c/1/c-1.jar". Libraries whose name or checks cannot be read are skipped,
        // and so go unchecked.
        auto artifact = split_artifact(name->get<std::string>());
        auto checks = net::decode_part<net::LibraryChecks>(library, "Library");
        if (artifact && checks) {
            records["libraries/" + *artifact] = FileRecord{checks->size, checks->sha1};
        }
    }
    return records;
}

// Compares by itself because check_download() deletes a file that does not match, while this
// leaves the server folder unchanged. Libraries that are missing, outside or without a record keep
// their state.
void check_libraries(const fs::path& dir, ServerInstall& install,
                     const std::map<std::string, FileRecord>& records) {
    for (ServerLibrary& library : install.libraries) {
        const auto record = records.find(library.path);
        if (library.state != LibraryState::present || record == records.end()) {
            continue;
        }
        // The state `present` means that inside_target() has already accepted this path.
        const fs::path file = dir / util::path_from_utf8(library.path);
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(file, ec);
        // The size comes first because it needs no reading of the file; a mismatch skips the
        // digest. If the size cannot be queried, the digest is still tried, and if that fails too,
        // the state stays `present`.
        if (record->second.size && !ec && size != *record->second.size) {
            library.state = LibraryState::wrong_size;
            library.detail =
                std::to_string(size) + " bytes, recorded " + std::to_string(*record->second.size);
            continue;
        }
        if (record->second.sha1) {
            auto digest = sha1_hex(file);
            if (digest && *digest != *record->second.sha1) {
                library.state = LibraryState::wrong_sha1;
                library.detail = "SHA-1 " + *digest + ", recorded " + *record->second.sha1;
            }
        }
    }
}

}  // namespace pellaro::actions::server

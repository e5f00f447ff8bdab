/*
 * Assembles the launch jar in memory from a template jar and writes it to disk in a single last
 * step. Entries of the template are copied still compressed, except for its manifest, which is
 * replaced by one that names the class path and the game version. With Plix the template's own
 * main class starts and finds the real one in a JSON entry; without it the manifest names the
 * loader's launcher directly. Copied entries draw on the template archive, so that archive has to
 * stay open until the output is closed.
 */
#include "actions/server/launch_jar.hpp"

#include <zip.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "actions/server/artifact.hpp"
#include "actions/zip_archive.hpp"
#include "net/json_parse.hpp"
#include "resources.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/text.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

InstallerError zip_failure(std::string_view what, zip_t* archive) {
    return InstallerError(std::string(what) + ": " + zip_strerror(archive));
}

InstallerError zip_failure(std::string_view what, zip_error_t* error) {
    return InstallerError(std::string(what) + ": " + zip_error_strerror(error));
}

// `error` with `what` in front: "<what>: <why>".
InstallerError prefixed(std::string_view what, const InstallerError& error) {
    return InstallerError(std::string(what) + ": " + error.message());
}

// The archive reads straight from `bytes`: the 0 passed for the free flag leaves ownership with
// the caller, so the buffer must outlive the returned archive.
Result<ZipArchive> open_launcher(std::span<const std::byte> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        auto failure = zip_failure("launcher jar", &error);
        zip_error_fini(&error);
        return fail(failure);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A failed open does not take over the source, so it is freed here; after a successful
        // open the archive owns it.
        zip_source_free(source);
        auto failure = zip_failure("launcher jar", &error);
        zip_error_fini(&error);
        return fail(failure);
    }
    zip_error_fini(&error);
    return ZipArchive(archive);
}

// Built in memory and put in place whole by close_output(): a killed or failed run leaves the
// old jar, never a part of the new one.
Result<ZipArchive> create_output(const std::filesystem::path& path) {
    auto archive = new_memory_archive();
    if (!archive) {
        return fail(prefixed(util::path_text(path), archive.error()));
    }
    return std::move(*archive);
}

// Compared by components, so "META-INF//MANIFEST.MF" is the manifest too; a name that could
// leave a directory never is.
bool is_manifest_name(std::string_view name) {
    if (!util::is_safe_relative_path(name)) {
        return false;
    }
    std::string normalized;
    std::size_t start = 0;
    // "<=" lets the last part through: `end` becomes the length and `start` one more, which ends
    // the loop. "META-INF//MANIFEST.MF" yields "META-INF", an empty part that is dropped, and
    // "MANIFEST.MF".
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        std::string_view part = name.substr(start, end - start);
        if (!part.empty() && part != ".") {
            normalized += normalized.empty() ? "" : "/";
            normalized += part;
        }
        start = end + 1;
    }
    return normalized == k_jar_manifest_name;
}

// Copies one entry without unpacking it. libzip reads the data only when `to` is closed, so `from`
// must still be open then.
Status copy_entry_raw(zip_t* from, zip_uint64_t index, zip_t* to) {
    const char* name = zip_get_name(from, index, ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    if (name == nullptr || zip_stat_index(from, index, 0, &stat) != 0) {
        return fail(zip_failure("launcher jar", from));
    }
    // The new source belongs to `to`, and so does its error, which is why the failure text is
    // taken from there.
    zip_source_t* source = zip_source_zip(to, from, index, ZIP_FL_COMPRESSED, 0, -1);
    if (source == nullptr) {
        return fail(zip_failure(std::string("launcher jar entry ") + name, to));
    }
    zip_int64_t added = zip_file_add(to, name, source, ZIP_FL_ENC_UTF_8);
    // Adding hands the source to the archive only on success; on failure it must be freed here.
    if (added < 0) {
        zip_source_free(source);
        return fail(zip_failure(std::string("launcher jar entry ") + name, to));
    }
    auto at = static_cast<zip_uint64_t>(added);
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // A new entry does not take these over by itself. The method must equal the original's for the
    // compressed bytes to be kept as they are; time and attributes are carried over too.
    if (zip_set_file_compression(to, at, static_cast<zip_int32_t>(stat.comp_method), 0) != 0 ||
        zip_file_set_mtime(to, at, stat.mtime, 0) != 0 ||
        zip_file_get_external_attributes(from, index, 0, &opsys, &attributes) != 0 ||
        zip_file_set_external_attributes(to, at, 0, opsys, attributes) != 0) {
        return fail(zip_failure(std::string("launcher jar entry ") + name, to));
    }
    return {};
}

Status copy_launcher_entries(zip_t* launcher, zip_t* out) {
    zip_int64_t count = zip_get_num_entries(launcher, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        auto index = static_cast<zip_uint64_t>(i);
        const char* name = zip_get_name(launcher, index, ZIP_FL_ENC_RAW);
        if (name == nullptr) {
            return fail(zip_failure("launcher jar", launcher));
        }
        // write_launch_jar adds its own manifest under this name later, and the jar must not hold
        // two.
        if (is_manifest_name(name)) {
            continue;
        }
        TRY(copy_entry_raw(launcher, index, out));
    }
    return {};
}

Status add_entry(zip_t* out, std::string_view name, std::string_view contents) {
    if (auto added = add_file_entry(out, name, contents); !added) {
        return fail(prefixed(name, added.error()));
    }
    return {};
}

// With Plix the launcher's own manifest heads ours, without the blank line that ends its main
// section; without Plix the loader's launcher is started directly.
Result<std::string> manifest_head(const LaunchJarInputs& inputs, zip_t* launcher) {
    if (inputs.plix_jar) {
        TRY_ASSIGN(std::string head, read_manifest(launcher, "launcher jar manifest"));
        // "A: 1\r\n\r\n" becomes "A: 1\r\n", so the lines appended later still belong to the main
        // section. A blank line left in between would start a new section, where Class-Path has no
        // effect.
        return util::replace_all(head, "\n\r\n", "\n");
    }
    return "Manifest-Version: 1.0\r\n" +
           wrap_manifest_line("Main-Class: " + inputs.launch_main_class) + "\r\n";
}

// Class-Path entries are relative URLs separated by spaces: a space, "%", "#", ":" or a
// non-ASCII letter in a library's path (game ids hold them) must be escaped, or the JVM loses
// the library. Only letters, digits, "/" and "-._~+" stand as they are.
std::string relative_url(std::string_view path) {
    static constexpr char k_hex[] = "0123456789ABCDEF";
    std::string url;
    url.reserve(path.size());
    for (const char c : path) {
        // Plain char may be signed; without the cast a non-ASCII byte could be negative and index
        // outside the digits.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
            (byte >= '0' && byte <= '9') ||
            std::string_view("/-._~+").find(c) != std::string_view::npos) {
            url += c;
        } else {
            url += '%';
            // High half first: a space (0x20) becomes "%20", and a two-byte letter such as C3 A9
            // becomes "%C3%A9".
            url += k_hex[byte >> 4U];
            url += k_hex[byte & 0x0FU];
        }
    }
    return url;
}

Result<std::string> class_path_line(const LaunchJarInputs& inputs) {
    std::string line = "Class-Path: ";
    for (const auto& library : inputs.library_paths) {
        TRY_ASSIGN(std::string relative, relative_inside(library, inputs.server_dir));
        if (!util::is_valid_utf8(relative)) {
            continue;
        }
        line += relative_url(relative) + " ";
    }
    // Drops the space after the last entry. With no libraries the result is "Class-Path:", because
    // the colon is the last character kept.
    return std::string(line.substr(0, line.find_last_not_of(" \t\n\f\r") + 1));
}

// Call only when `plix_jar` is set, as it is dereferenced unchecked. `main_class` carries the
// loader's launcher here, since in this mode the manifest keeps the template's Main-Class.
Result<std::string> launch_arguments(const LaunchJarInputs& inputs) {
    TRY_ASSIGN(std::string plix, relative_inside(*inputs.plix_jar, inputs.server_dir));
    nlohmann::ordered_json args = nlohmann::ordered_json::object();
    args["plix_jar"] = plix;
    args["main_class"] = inputs.launch_main_class;
    args["jvm_args"] = inputs.jvm_args;
    return net::dump_json(args);
}

// Takes the archive by value because closing uses it up. Both kinds of error name the target path.
Status close_output(ZipArchive out, const std::filesystem::path& path) {
    auto bytes = out.close_to_bytes();
    if (!bytes) {
        return fail(prefixed(util::path_text(path), bytes.error()));
    }
    if (const std::error_code ec = util::write_whole_file(path, *bytes)) {
        return fail(InstallerError::io(ec, path));
    }
    return {};
}

}  // namespace

std::string launch_jar_name(net::LoaderType loader) {
    return std::string(net::loader_name(loader)) + "-server-launch.jar";
}

// Compares whole components, not text: with base /srv/mc, /srv/mc/libraries/a.jar gives
// libraries/a.jar, while /srv/mc2/a.jar fails although the strings share a prefix. Nothing is
// resolved on disk, so both paths must be written in the same form. Empty components, such as a
// trailing separator leaves, are skipped, and the result uses "/" on every system.
Result<std::string> relative_inside(const std::filesystem::path& path,
                                    const std::filesystem::path& base) {
    auto at = path.begin();
    for (const auto& part : base) {
        if (part.empty()) {
            continue;
        }
        if (at == path.end() || *at != part) {
            return fail("prefix not found");
        }
        ++at;
    }
    std::string relative;
    for (; at != path.end(); ++at) {
        if (at->empty()) {
            continue;
        }
        relative += relative.empty() ? "" : "/";
        TRY_ASSIGN(std::string name, path_bytes(*at));
        relative += name;
    }
    return relative;
}

Status write_launch_jar(const LaunchJarInputs& inputs) {
    return write_launch_jar(inputs, resources::bytes("server-launcher.jar"));
}

Status write_launch_jar(const LaunchJarInputs& inputs, std::span<const std::byte> launcher_jar) {
    const auto path = inputs.server_dir / launch_jar_name(inputs.loader);
    // Declared before `out`, so it is destroyed after it and the copied entries can still be read
    // when the output is closed.
    TRY_ASSIGN(ZipArchive launcher, open_launcher(launcher_jar));
    TRY_ASSIGN(ZipArchive out, create_output(path));
    TRY(copy_launcher_entries(launcher.get(), out.get()));
    TRY_ASSIGN(std::string manifest, manifest_head(inputs, launcher.get()));
    TRY_ASSIGN(std::string class_path, class_path_line(inputs));
    // The same condition as in manifest_head: the template's main class and this entry go
    // together.
    if (inputs.plix_jar) {
        TRY_ASSIGN(std::string arguments, launch_arguments(inputs));
        TRY(add_entry(out.get(), "pellaro-args.json", arguments));
    }
    manifest += wrap_manifest_line(class_path) + "\r\n";
    // Manifest lines end with CR LF. The version line carries a CR of its own as well, so that a
    // reader sees it followed by an empty line, which closes the manifest's main section.
    manifest += wrap_manifest_line("Minecraft-Version: " + inputs.game_version_id + "\r") + "\r\n";
    TRY(add_entry(out.get(), k_jar_manifest_name, manifest));
    // Only Fabric's launcher reads this file; for Quilt `properties_main_class` is empty.
    if (inputs.loader == net::LoaderType::fabric) {
        TRY(add_entry(out.get(), "fabric-server-launch.properties",
                      "launch.mainClass=" + inputs.properties_main_class + "\n"));
    }
    // The target path is first written here, so an error in any step above leaves an existing jar
    // as it was.
    return close_output(std::move(out), path);
}

}  // namespace pellaro::actions::server

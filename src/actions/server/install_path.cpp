#include "actions/server/install_path.hpp"

#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "actions/server/artifact.hpp"
#include "actions/server/launch_jar.hpp"
#include "i18n/i18n.hpp"
#include "net/decode.hpp"
#include "net/http.hpp"
#include "net/manifest.hpp"
#include "net/maven.hpp"
#include "net/meta.hpp"
#include "util/files.hpp"
#include "util/paths.hpp"
#include "util/task_set.hpp"
#include "util/utf8.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr std::string_view k_fabric_server_launcher =
    "net.fabricmc.loader.launch.server.FabricServerLauncher";
constexpr std::string_view k_fabric_loader_coordinate = "net.fabricmc:fabric-loader:";
constexpr std::string_view k_plix_artifact = "plix";

// The two class names that write_launch_jar needs. `launch` is the class that starts the server;
// `properties` is the one Fabric's launcher looks up afterwards, and is empty for Quilt, which
// gets no properties file.
struct MainClasses {
    std::string launch;
    std::string properties;
};

// The downloads of one install. Dropping it cancels the downloads that still run.
struct Downloads {
    explicit Downloads(fs::path dir) : libraries_dir(std::move(dir)) {}

    fs::path libraries_dir;
    util::TaskSet<Result<fs::path>> tasks;
    // How many tasks were spawned, for the progress fraction and the "n of m" text. It must be
    // final before collect_downloads starts.
    std::size_t expected = 0;
    // The coordinate of the Fabric loader when the profile lists it; its jar then decides the
    // launch class. Without it the class from main_classes stands.
    std::optional<std::string> loader_library;
    // Set when the download is started, not when it is done, so the file can be relied on only
    // after collect_downloads has succeeded.
    std::optional<fs::path> plix_jar;
};

// A library's path from its "/"-separated relative name, with the system's own separators, so that
// messages show one kind.
fs::path library_file(const fs::path& libraries_dir, std::string_view relative) {
    return libraries_dir / util::path_from_utf8(relative).make_preferred();
}

// An error from the existence test counts as "not there": creation is then tried, and its own
// error is the one reported.
Status ensure_directory(const fs::path& dir) {
    std::error_code ec;
    if (fs::exists(dir, ec)) {
        return {};
    }
    ec = util::make_directories(dir);
    if (ec) {
        return fail(InstallerError::io(ec, dir));
    }
    return {};
}

// Under sudo a link that the folder's owner made on the way is refused here, before the install
// takes its target for the server folder.
Result<fs::path> canonical_directory(const fs::path& dir) {
    auto canonical = util::real_path(dir);
    if (!canonical) {
        return fail(InstallerError::io(canonical.error(), dir));
    }
    return std::move(*canonical);
}

// Stale loader caches would make the loader use remapped jars of another install.
Status remove_loader_caches(const fs::path& server_dir) {
    for (const char* cache : {".fabric", ".quilt"}) {
        const std::error_code ec = util::remove_tree(server_dir / cache);
        if (ec) {
            return fail(InstallerError::io(ec, server_dir / cache));
        }
    }
    return {};
}

// Takes the directory as the user typed it, which is why it is sent before the path is made
// canonical.
void send_starting(const ProgressSender& progress, const InstallInputs& inputs,
                   const fs::path& dir) {
    send_progress(progress, 0.1F,
                  install_message("server.info.starting_installation", inputs, dir));
}

Result<Json> fetch_server_profile(const InstallInputs& inputs) {
    TRY_ASSIGN(auto profile,
               net::meta::fetch_launch_json(inputs.intermediary_version.version, inputs.loader,
                                            inputs.loader_version.version, inputs.generation,
                                            net::meta::Side::server, inputs.game_version.id));
    return std::move(profile.json);
}

// A missing key and a value of another type both give nullopt, and each caller turns that into its
// own error message.
std::optional<std::string> string_member(const Json& object, std::string_view key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// Quilt names its own launcher; Fabric's launcher is fixed and reads the real main class from
// the properties file of the launch jar.
Result<MainClasses> main_classes(const Json& profile, net::LoaderType loader) {
    if (!profile.is_object()) {
        return fail(i18n::translate("server.error.wrong_type_from_endpoint"));
    }
    // The same function serves both loaders, but the member it reads lands in different fields:
    // Quilt's becomes `launch`, Fabric's becomes `properties`.
    const bool quilt = loader == net::LoaderType::quilt;
    auto member = string_member(profile, quilt ? "launcherMainClass" : "mainClass");
    if (!member) {
        return fail(i18n::translate("server.error.could_not_find_main_class_entry"));
    }
    if (quilt) {
        return MainClasses{std::move(*member), ""};
    }
    return MainClasses{std::string(k_fabric_server_launcher), std::move(*member)};
}

// A check of the wrong type is a decode error: skipping it would turn the verification off.
Result<FileRecord> library_record(const Json& library, const std::string& name) {
    TRY_ASSIGN(net::LibraryChecks checks,
               net::decode_part<net::LibraryChecks>(library, "Library " + name));
    return FileRecord{checks.size, std::move(checks.sha1)};
}

enum class NameEscapedPath { no, yes };

// Whether `relative` may be written below the libraries directory; the error names `subject`
// ("Library a:b:1") and, when it leaves the directory, also the path if `name_escaped` says so.
Status check_library_path(const std::string& subject, const std::string& relative,
                          NameEscapedPath name_escaped) {
    // Tested ahead of the general check, so that a path that climbs out gets this clearer message.
    if (util::leaves_directory(relative)) {
        return fail(subject + " would be written outside the libraries directory" +
                    (name_escaped == NameEscapedPath::yes ? ": " + relative : ""));
    }
    // Checked on every system: the server directory may be copied to Windows.
    if (const std::string reason = util::unsafe_path_reason(relative); !reason.empty()) {
        return fail(subject + " cannot be written as " + relative +
                    " in the libraries directory: " + reason);
    }
    return {};
}

// split_artifact does not look for "..", so paths for writing are taken from here. For example
// a.b:c:1 gives a/b/c/1/c-1.jar, which passes both checks.
Result<std::string> safe_artifact_path(std::string_view name) {
    TRY_ASSIGN(std::string artifact, split_artifact(name));
    TRY(check_library_path("Library " + std::string(name), artifact, NameEscapedPath::yes));
    return artifact;
}

// Validates and starts the libraries one by one. When a later entry is malformed, earlier
// downloads are already running; the error makes install_path drop `downloads`, which cancels
// them.
Status start_library_downloads(const Json& profile, Downloads& downloads) {
    auto libraries = profile.find("libraries");
    if (libraries == profile.end() || !libraries->is_array()) {
        return fail(i18n::translate("server.error.no_libraries"));
    }
    downloads.expected = libraries->size();
    for (const auto& library : *libraries) {
        auto name = library.is_object() ? string_member(library, "name") : std::nullopt;
        if (!name) {
            return fail(i18n::translate("server.error.no_library_name"));
        }
        auto url = string_member(library, "url");
        if (!url) {
            return fail(i18n::translate("server.error.no_library_url"));
        }
        // A substring match, with the version after the last colon left open. If several entries
        // match, the last one wins.
        if (name->find(k_fabric_loader_coordinate) != std::string::npos) {
            downloads.loader_library = *name;
        }
        // Only the verdict matters here, the path is thrown away: download_library works it out
        // again on its own thread. Checking now makes a bad coordinate fail before its task
        // exists.
        TRY(safe_artifact_path(*name));
        TRY_ASSIGN(FileRecord record, library_record(library, *name));
        // Everything is captured by value, because the task runs on another thread and outlives
        // this iteration's `name`, `url` and `record`.
        downloads.tasks.spawn([dir = downloads.libraries_dir, name = *name, url = *url,
                               record = std::move(record)](std::stop_token stop) {
            return download_library(dir, name, url, record, std::move(stop));
        });
    }
    return {};
}

// The version query runs while the library downloads are already under way.
Status start_plix_download(Downloads& downloads, InstallReport& report) {
    TRY_ASSIGN(auto latest, net::get_latest_version(k_plix_artifact));
    report.plix_version = latest.version;
    std::string relative = "net/pellaromc/plix/plix-" + latest.version + ".jar";
    TRY(check_library_path("Plix version " + latest.version, relative, NameEscapedPath::no));
    fs::path path = library_file(downloads.libraries_dir, relative);
    downloads.plix_jar = path;
    downloads.tasks.spawn([path](std::stop_token stop) -> Result<fs::path> {
        TRY(net::download_latest_release(k_plix_artifact, path, std::move(stop)));
        return path;
    });
    ++downloads.expected;
    return {};
}

std::string shown_file_name(const fs::path& path) {
    return path.has_filename() ? util::path_text(path.filename()) : "??.jar";
}

// Takes results until no task is left. The paths keep the order in which next() hands them out,
// and that becomes the order of the class path. With no tasks the loop body never runs, so an
// `expected` of zero is never divided by.
Result<std::vector<fs::path>> collect_downloads(const ProgressSender& progress,
                                                Downloads& downloads) {
    std::vector<fs::path> paths;
    const auto expected = static_cast<float>(downloads.expected);
    while (auto outcome = downloads.tasks.next()) {
        // There are two layers of failure: the outer one means that the task gave no result at
        // all, the inner one below that the download itself reported an error.
        if (!outcome->has_value()) {
            return fail(
                i18n::translate("server.error.libraries_failed", {{"error", outcome->error()}}));
        }
        Result<fs::path>& result = outcome->value();
        if (!result) {
            return fail(i18n::translate("server.error.library_failed",
                                        {{"error", result.error().message()}}));
        }
        paths.push_back(std::move(*result));
        const auto n = paths.size();
        // Maps the share done onto 0.2 to 0.7: 10 of 40 gives 0.25 * 0.5 + 0.2 = 0.325.
        send_progress(progress, static_cast<float>(n) / expected * 0.5F + 0.2F,
                      i18n::translate("server.info.downloaded_library",
                                      {{"name", shown_file_name(paths.back())},
                                       {"num", std::to_string(n)},
                                       {"lib_count", std::to_string(downloads.expected)}}));
    }
    return paths;
}

Status download_server_jar(const ProgressSender& progress, const InstallInputs& inputs,
                           const fs::path& server_dir, InstallReport& report) {
    send_progress(progress, 0.9F, i18n::translate("server.info.downloading_server_jar"));
    TRY_ASSIGN(auto details, net::fetch_version_details(inputs.game_version));
    TRY_ASSIGN(auto download, net::download_for_side(details.downloads, net::meta::Side::server));
    const fs::path target = server_dir / "server.jar";
    TRY(net::download_file(download.url, target));
    TRY(check_download(target, FileRecord{download.size, download.sha1}));
    report.add_written("server.jar");
    return {};
}

}  // namespace

Result<fs::path> download_library(const fs::path& libraries_dir, std::string_view name,
                                  std::string_view url, const FileRecord& record,
                                  std::stop_token stop) {
    // Checked here as well as in start_library_downloads, since this function can be called
    // without going through the profile.
    TRY_ASSIGN(std::string artifact, safe_artifact_path(name));
    const fs::path target = library_file(libraries_dir, artifact);
    // The URL and the path are simply joined, with no "/" put between them, so `url` has to end in
    // one.
    TRY(net::download_file(std::string(url) + artifact, target, std::move(stop)));
    TRY(check_download(target, record));
    return target;
}

Result<InstallReport> install_path(const ProgressSender& progress, const InstallInputs& inputs,
                                   const fs::path& dir, DownloadMinecraft download_minecraft,
                                   IncludePlix include_plix) {
    TRY(ensure_directory(dir));
    send_starting(progress, inputs, dir);
    TRY_ASSIGN(const fs::path server_dir, canonical_directory(dir));
    InstallReport report = report_for(inputs, server_dir, include_plix);
    TRY(remove_loader_caches(server_dir));
    TRY_ASSIGN(const Json profile, fetch_server_profile(inputs));
    send_progress(progress, 0.2F, i18n::translate("server.info.installing_libraries"));
    TRY_ASSIGN(MainClasses classes, main_classes(profile, inputs.loader));
    std::vector<std::string> jvm_args =
        net::meta::jvm_arguments(profile).value_or(std::vector<std::string>{});

    Downloads downloads(server_dir / "libraries");
    TRY(start_library_downloads(profile, downloads));
    if (include_plix == IncludePlix::yes) {
        TRY(start_plix_download(downloads, report));
    }
    TRY_ASSIGN(std::vector<fs::path> paths, collect_downloads(progress, downloads));
    for (const fs::path& path : paths) {
        report.add_written(relative_text(path, server_dir));
    }
    send_progress(progress, 0.8F,
                  i18n::translate("server.info.downloaded_libraries",
                                  {{"lib_count", std::to_string(paths.size())}}));

    if (downloads.loader_library) {
        TRY_ASSIGN(std::string artifact, split_artifact(*downloads.loader_library));
        TRY_ASSIGN(classes.launch,
                   read_jar_manifest_attribute(library_file(downloads.libraries_dir, artifact),
                                               "Main-Class"));
    }
    TRY(ensure_directory(server_dir));
    TRY(write_launch_jar(LaunchJarInputs{.server_dir = server_dir,
                                         .loader = inputs.loader,
                                         .game_version_id = inputs.game_version.id,
                                         .launch_main_class = classes.launch,
                                         .properties_main_class = classes.properties,
                                         .jvm_args = std::move(jvm_args),
                                         .library_paths = std::move(paths),
                                         .plix_jar = downloads.plix_jar}));
    report.add_written(launch_jar_name(inputs.loader));
    if (download_minecraft == DownloadMinecraft::yes) {
        TRY(download_server_jar(progress, inputs, server_dir, report));
    }
    return report;
}

}  // namespace pellaro::actions::server

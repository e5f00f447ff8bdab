// The JSON form of a folder's status: every key in its place, null for what is absent, and texts
// from the user's folder that are not UTF-8 replaced so that the object always dumps.
#include <gtest/gtest.h>

#include "ui/cli/status.hpp"

namespace pellaro::cli {
namespace {

using ui::UpdateCheck;

// Fills one folder status by hand and compares its compact dump with an exact string, so a
// renamed, reordered or dropped key fails the test. sample() supplies a launcher, an instance and
// a server, each with a different update state (available, failed, unlisted), and leaves several
// fields at their defaults, so the expected text also pins how unset values are written. The
// second test covers a status with only the folder set. The paths are plain strings: no install is
// made and no program is run.
ui::FolderStatus sample() {
    ui::FolderStatus status;
    status.dir = "/games";
    actions::client::VersionInstall version;
    version.id = "fabric-loader-0.16.5-1.8.9";
    version.game_version = "1.8.9";
    version.intermediary_version = "1.8.9";
    version.loader_version = "0.16.5";
    version.generation = 2;
    version.vanilla_id = "1.8.9-gen2";
    version.vanilla_present = true;
    // Whether the jar is there stays unset, so the dump has "plix":true beside
    // "plix_jar_present":false: two separate findings.
    version.plix = true;
    version.profiles.push_back({"k", "Mine", version.id, "/g"});
    ui::LauncherStatus launcher;
    launcher.installs.registry = "/games/launcher_profiles.json";
    launcher.installs.versions.push_back(version);
    // Without a game folder the dump has "game_dir":null, against "/g" for the profile above.
    launcher.installs.moved_profiles.push_back({"m", "Moved", "1.8.9", std::nullopt});
    // By position: state, newest, error, update_installs. The empty error comes out as null, and
    // the check comes out inside the version's object although it is held in a list of its own
    // here.
    launcher.updates.push_back({UpdateCheck::State::available, "0.17.0", "", "0.17.0"});
    status.launcher = launcher;

    actions::prism_pack::InstanceInstall instance;
    instance.folder = "/games/i";
    // The byte 0xFF cannot occur in UTF-8, and nlohmann's dump() throws on such text by default.
    // The expected string has U+FFFD (EF BF BD) in its place.
    instance.name = "bad \xff name";
    instance.game_version = "1.8.9";
    instance.loader = net::LoaderType::quilt;
    instance.loader_version = "0.29.1";
    status.instances.push_back({instance, {UpdateCheck::State::failed, "", "offline", ""}});

    actions::server::ServerInstall server;
    server.launch_jar = "/games/fabric-server-launch.jar";
    server.game_version = "1.8.9";
    server.libraries.push_back({"libraries/a.jar", actions::server::LibraryState::wrong_size, "1"});
    status.server =
        ui::ServerStatus{server, {UpdateCheck::State::unlisted, "0.17.0", "", "0.17.0"}, "x"};
    return status;
}

TEST(StatusJson, KeepsEveryKeyInItsPlace) {
    // Compared as text, since the order of the keys is part of what is checked. The replacement
    // character sits in an ordinary literal because a raw string would not process its escapes.
    EXPECT_EQ(
        status_json(sample()).dump(),
        R"({"dir":"/games","nothing_installed":false,"launcher":{"registry":)"
        R"("/games/launcher_profiles.json","registry_error":null,"versions":[{"id":)"
        R"("fabric-loader-0.16.5-1.8.9","game_version":"1.8.9","intermediary_version":"1.8.9",)"
        R"("loader":"fabric","loader_version":"0.16.5","generation":2,"vanilla_id":"1.8.9-gen2",)"
        R"("vanilla_present":true,"plix":true,"plix_jar_present":false,"profiles":[{"key":"k",)"
        R"("name":"Mine","last_version_id":"fabric-loader-0.16.5-1.8.9","game_dir":"/g"}],)"
        R"("update":{"state":"available","newest":"0.17.0","error":null,"update_installs":)"
        R"("0.17.0"}}],"moved_profiles":)"
        R"([{"key":"m","name":"Moved","last_version_id":"1.8.9","game_dir":null}]},)"
        R"("instances":[{"folder":"/games/i","name":"bad )"
        "\xef\xbf\xbd"
        R"( name","game_version":"1.8.9","intermediary_version":"","loader":"quilt",)"
        R"("loader_version":"0.29.1","generation":null,"plix_version":null,"update":{"state":)"
        R"("failed","newest":null,"error":"offline","update_installs":null}}],"server":{"launch_jar":)"
        R"("/games/fabric-server-launch.jar","game_version":"1.8.9","loader":"fabric",)"
        R"("loader_version":"","intermediary_version":"","generation":null,"plix":false,)"
        R"("server_jar_present":false,"libraries":[{"path":"libraries/a.jar","state":)"
        R"("wrong_size","detail":"1"}],"library_check_error":"x","update":{"state":"unlisted",)"
        R"("newest":"0.17.0","error":null,"update_installs":"0.17.0"}}})");
}

TEST(StatusJson, NothingInstalledHasNullKinds) {
    ui::FolderStatus status;
    status.dir = "/empty";
    // Neither test sets "nothing_installed": it follows from the contents. An absent launcher or
    // server is null, while the instances stay an empty array.
    EXPECT_EQ(status_json(status).dump(),
              R"({"dir":"/empty","nothing_installed":true,"launcher":null,"instances":[],)"
              R"("server":null})");
}

}  // namespace
}  // namespace pellaro::cli

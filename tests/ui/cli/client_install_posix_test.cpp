// The launcher install on a POSIX system, as a user meets it: run with sudo in the user's folder,
// as that user against a read-only registry, with a launcher folder it cannot reach, with the
// disk failing at the flush, and twice at the same moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actions/client/install_expectations.hpp"
#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/ownership.hpp"
#include "support/process.hpp"
#include "support/temp_dir.hpp"
#include "util/files.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
namespace expect = testing::client;
using Json = nlohmann::ordered_json;

constexpr uid_t k_user = k_other_user;
constexpr gid_t k_group = k_other_group;

// Every path below `root` whose name holds one of our temporary tags.
std::vector<std::string> temporaries(const fs::path& root) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos || name.find(".part-") != std::string::npos) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

class ClientInstallPosix : public ::testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "needs root: sudo, another user and chown";
        }
        fs::create_directory(dir());
    }

    std::vector<std::string> install_args(std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"client", "-m",    "1.8.9",       "--loader-version",
                                         "0.16.5", "--dir", dir().string()};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
    ProcessResult install(std::vector<std::string> extra = {}, ProcessOptions options = {}) {
        return run_cli(install_args(std::move(extra)), m_service.base_url(), std::move(options));
    }
    // The same command as the unprivileged user k_user.
    ProcessResult install_as_user(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"setpriv", "--reuid=" + std::to_string(k_user),
                                         "--regid=" + std::to_string(k_group), "--clear-groups",
                                         cli_binary().string()};
        for (std::string& arg : install_args(std::move(extra))) {
            args.push_back(std::move(arg));
        }
        ProcessOptions options;
        options.env["PELLARO_TEST_ORIGIN"] = m_service.base_url();
        return run_process("/usr/bin/setpriv", args, options);
    }

    fs::path dir() const { return m_temp / "launcher"; }
    fs::path registry() const { return dir() / "launcher_profiles.json"; }
    fs::path profile_dir() const { return dir() / "versions" / expect::k_profile_id; }
    fs::path vanilla_dir() const { return dir() / "versions" / expect::k_vanilla_name; }
    fs::path vanilla_file() const {
        return vanilla_dir() / (std::string(expect::k_vanilla_name) + ".json");
    }

    FixtureService m_service;
    TempDir m_temp;
};

// sudo into a user's launcher folder: the registry keeps its owner and mode, and what the install
// makes belongs to the folder's owner; in a folder of root's own nothing is handed over.
TEST_F(ClientInstallPosix, RunAsRootKeepsTheFolderOwnersFiles) {
    struct Case {
        std::string name;
        uid_t uid;
        gid_t gid;
    };
    for (const Case& c : {Case{"user's folder", k_user, k_group}, Case{"root's folder", 0, 0}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir());
        fs::create_directory(dir());
        write_file(registry(), R"({"profiles":{}})");
        ASSERT_EQ(::chmod(registry().c_str(), 0640), 0);
        chown_tree(dir(), c.uid, c.gid);

        const ProcessResult result = install();
        ASSERT_EQ(result.status, 0) << result.out << result.err;

        EXPECT_EQ(owner_of(registry()), (Owner{c.uid, c.gid, 0640}));
        const mode_t mask = ::umask(0);
        ::umask(mask);
        for (const fs::path& folder : {dir() / "versions", vanilla_dir(), profile_dir()}) {
            EXPECT_EQ(owner_of(folder), (Owner{c.uid, c.gid, static_cast<mode_t>(0777 & ~mask)}))
                << folder;
        }
        for (const fs::path& file : {vanilla_file(), profile_dir() / "plix.jar",
                                     profile_dir() / (std::string(expect::k_profile_id) + ".json"),
                                     dir() / "launcher_profiles.json.lock"}) {
            EXPECT_EQ(owner_of(file), (Owner{c.uid, c.gid, static_cast<mode_t>(0666 & ~mask)}))
                << file;
        }
        EXPECT_TRUE(
            Json::parse(read_file(registry()))["profiles"].contains("Pellaro Gen2 Fabric 1.8.9"));
    }
}

// sudo with a game folder in the user's home: the folders the install makes there are the user's,
// as everything else it makes for them.
TEST_F(ClientInstallPosix, RunAsRootMakesTheGameFolderTheUsers) {
    const fs::path home = m_temp / "home";
    fs::create_directory(home);
    write_file(registry(), R"({"profiles":{}})");
    chown_tree(dir(), k_user, k_group);
    chown_tree(home, k_user, k_group);

    const ProcessResult result = install({"--game-dir", (home / "games" / "modded").string()});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    for (const fs::path& folder : {home / "games", home / "games" / "modded"}) {
        EXPECT_EQ(owner_of(folder), (Owner{k_user, k_group, static_cast<mode_t>(0777 & ~mask)}))
            << folder;
    }
}

// sudo onto a file system that keeps no owners (FAT on a USB stick): every chown is refused even
// to root, and the install goes on as it did before owners were handed over.
TEST_F(ClientInstallPosix, RunAsRootWhereOwnersCannotChangeStillInstalls) {
    write_file(registry(), R"({"profiles":{}})");
    chown_tree(dir(), k_user, k_group);
    const ProcessResult result = run_cli_traced({"-e", "trace=chown,fchown,lchown,fchownat", "-e",
                                                 "inject=chown,fchown,lchown,fchownat:error=EPERM"},
                                                install_args(), m_service.base_url());
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(owner_of(dir() / "versions").uid, 0U);
    EXPECT_TRUE(
        Json::parse(read_file(registry()))["profiles"].contains("Pellaro Gen2 Fabric 1.8.9"));
}

// As its owner, the user may not write a read-only registry: found before the old folders go.
TEST_F(ClientInstallPosix, ReadOnlyRegistryFailsBeforeAnythingIsWritten) {
    write_file(registry(), R"({"profiles":{}})");
    ASSERT_EQ(install({"--exclude-plix"}).status, 0);
    write_file(profile_dir() / "mine.txt", "user's");
    chown_tree(dir(), k_user, k_group);
    ASSERT_EQ(::chmod(registry().c_str(), 0444), 0);
    const std::string before = read_file(vanilla_file());

    const ProcessResult result = install_as_user({"--exclude-plix"});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out,
              std::string(k_error) + registry().string() + ": Permission denied (os error 13)\n");
    EXPECT_EQ(read_file(profile_dir() / "mine.txt"), "user's");
    EXPECT_EQ(read_file(vanilla_file()), before);
}

// Only a folder that is not there is called missing; the system's own answer otherwise.
TEST_F(ClientInstallPosix, LauncherFolderErrorsSayWhatTheSystemSaid) {
    write_file(m_temp / "a file", "x");
    fs::create_symlink("loop", m_temp / "loop");
    const fs::path closed = m_temp / "closed";
    fs::create_directories(closed / "launcher");
    fs::permissions(closed, fs::perms::owner_all);  // 0700, root's: no way in for the user
    struct Case {
        fs::path dir;
        std::string error;
        bool as_user;
    };
    const std::vector<Case> cases = {
        {m_temp / "loop", "Too many levels of symbolic links (os error 40)", false},
        {m_temp / "a file" / "launcher", "Not a directory (os error 20)", false},
        {closed / "launcher", "Permission denied (os error 13)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir.string());
        const std::vector<std::string> args = {"client", "-m", "1.8.9", "--dir", c.dir.string()};
        ProcessResult result;
        if (c.as_user) {
            std::vector<std::string> user_args = {"setpriv", "--reuid=12345", "--regid=12345",
                                                  "--clear-groups", cli_binary().string()};
            user_args.insert(user_args.end(), args.begin(), args.end());
            ProcessOptions options;
            options.env["PELLARO_TEST_ORIGIN"] = m_service.base_url();
            result = run_process("/usr/bin/setpriv", user_args, options);
        } else {
            result = run_cli(args, m_service.base_url());
        }
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, std::string(k_error) + c.dir.string() + ": " + c.error + "\n");
    }
}

// The disk fails when the first new file is flushed (the vanilla profile; no Plix): the file
// never takes its name, so the old profile is gone (the folders are replaced as a whole) but no
// short one stands in its place, and no temporary file stays.
TEST_F(ClientInstallPosix, FailedFlushLeavesNoShortFileAtItsName) {
    write_file(registry(), R"({"profiles":{}})");
    ASSERT_EQ(install({"--exclude-plix"}).status, 0);

    const ProcessResult result =
        run_cli_traced({"-e", "trace=fsync,fdatasync", "-e", "inject=fsync:error=EIO:when=1"},
                       install_args({"--exclude-plix"}), m_service.base_url());
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_EQ(result.out, std::string(k_error) + vanilla_file().string() +
                              ": Input/output error (os error 5)\n");
    EXPECT_FALSE(fs::exists(vanilla_file()));
    EXPECT_EQ(temporaries(dir()), std::vector<std::string>{});

    const ProcessResult again = install({"--exclude-plix"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(
        read_file(vanilla_file()),
        expect::expected_vanilla_text(m_service, "1.8.9", std::string(expect::k_vanilla_name)));
}

// Killed (SIGKILL) at the moment the new registry is flushed, the third flush without Plix: the
// registry keeps its old text, and the next run removes the temporary file the killed one left.
TEST_F(ClientInstallPosix, KilledAtTheRegistryFlushKeepsTheOldRegistry) {
    const std::string before = R"({"profiles":{"mine":{"name":"mine"}}})";
    write_file(registry(), before);
    const ProcessResult killed =
        run_cli_traced({"-e", "trace=fsync", "-e", "inject=fsync:signal=KILL:when=3"},
                       install_args({"--exclude-plix"}), m_service.base_url());
    EXPECT_NE(killed.status, 0) << killed.out << killed.err;
    EXPECT_EQ(read_file(registry()), before);
    EXPECT_EQ(temporaries(dir()).size(), 1U);

    const ProcessResult again = install({"--exclude-plix"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    EXPECT_EQ(temporaries(dir()), std::vector<std::string>{});
    const Json profiles = Json::parse(read_file(registry()))["profiles"];
    EXPECT_TRUE(profiles.contains("mine"));
    EXPECT_TRUE(profiles.contains("Pellaro Gen2 Fabric 1.8.9"));
}

// Temporary files of a registry update that was killed go with the next update; files that only
// look similar stay.
TEST_F(ClientInstallPosix, NextRunRemovesLeftTemporaryFiles) {
    write_file(registry(), R"({"profiles":{}})");
    write_file(dir() / "launcher_profiles.json.tmp-0123456789abcdef", R"({"prof)");
    write_file(dir() / "launcher_profiles.json.tmp-mine", "kept");
    const ProcessResult result = install({"--exclude-plix"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_FALSE(fs::exists(dir() / "launcher_profiles.json.tmp-0123456789abcdef"));
    EXPECT_EQ(read_file(dir() / "launcher_profiles.json.tmp-mine"), "kept");
}

// Two installs into one folder at the same moment, of two generations and loader versions (so
// that their version folders differ): both entries stay.
TEST_F(ClientInstallPosix, TwoInstallsAtOnceKeepBothProfiles) {
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        write_file(registry(), R"({"profiles":{}})");
        auto start = [this](std::string generation, std::string loader) {
            return std::async(std::launch::async, [this, generation, loader] {
                return run_cli({"client", "-m", "1.8.9", "--gen", generation, "--loader-version",
                                loader, "--dir", dir().string(), "--exclude-plix"},
                               m_service.base_url());
            });
        };
        auto gen2 = start("2", "0.16.5");
        auto gen3 = start("3", "0.16.4");
        const ProcessResult first = gen2.get();
        const ProcessResult second = gen3.get();
        ASSERT_EQ(first.status, 0) << first.out << first.err;
        ASSERT_EQ(second.status, 0) << second.out << second.err;
        const Json profiles = Json::parse(read_file(registry()))["profiles"];
        EXPECT_TRUE(profiles.contains("Pellaro Gen2 Fabric 1.8.9")) << profiles.dump();
        EXPECT_TRUE(profiles.contains("Pellaro Gen3 Fabric 1.8.9")) << profiles.dump();
    }
}

// What root says of a link that the folder's owner may have planted.
std::string untrusted_link_error(const fs::path& link) {
    return std::string(k_error) + link.string() +
           " is a link owned by user 12345: run as root in another user's folder, the installer "
           "follows only links that root owns. Put the folder or file itself in place of the "
           "link, or run the installer as that user.\n";
}

// Makes `link` point at `target` and gives the link itself to the user.
void plant_link(const fs::path& target, const fs::path& link) {
    fs::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), k_user, k_group), 0);
}

// sudo into a folder whose owner planted links to root's own files: root follows none of them,
// says which link it refused, and leaves what they point to as it was. A FIFO as the lock fails
// at once instead of hanging.
TEST_F(ClientInstallPosix, RunAsRootFollowsNoLinkOfTheFoldersOwner) {
    const fs::path outside = m_temp / "root-only";
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::string want_out;
    };
    const std::vector<Case> cases = {
        {"versions to root's folder", [&] { plant_link(outside / "versions", dir() / "versions"); },
         untrusted_link_error(dir() / "versions")},
        {"registry to root's file",
         [&] {
             fs::remove(registry());
             plant_link(outside / "secret.json", registry());
         },
         untrusted_link_error(registry())},
        {"lock to a FIFO",
         [&] { plant_link(outside / "fifo", dir() / "launcher_profiles.json.lock"); },
         untrusted_link_error(dir() / "launcher_profiles.json.lock")},
        {"lock is a FIFO",
         [&] {
             ASSERT_EQ(::mkfifo((dir() / "launcher_profiles.json.lock").c_str(), 0666), 0);
             ASSERT_EQ(::lchown((dir() / "launcher_profiles.json.lock").c_str(), k_user, k_group),
                       0);
         },
         std::string(k_error) + (dir() / "launcher_profiles.json.lock").string() +
             " is not a regular file\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir());
        fs::remove_all(outside);
        fs::create_directory(dir());
        write_file(registry(), R"({"profiles":{}})");
        chown_tree(dir(), k_user, k_group);
        const std::string secret = R"({"profiles":{"root":{"name":"root"}}})";
        write_file(outside / "versions" / expect::k_vanilla_name / "root.txt", "root's");
        write_file(outside / "secret.json", secret);
        write_file(outside / "secret.json.tmp-0123456789abcdef", "root's");
        ASSERT_EQ(::mkfifo((outside / "fifo").c_str(), 0600), 0);
        fs::permissions(outside, fs::perms::owner_all);
        c.plant();

        ProcessOptions options;
        options.timeout = std::chrono::seconds(20);
        const ProcessResult result = install({}, options);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, c.want_out);
        EXPECT_EQ(read_file(outside / "versions" / expect::k_vanilla_name / "root.txt"), "root's");
        EXPECT_FALSE(fs::exists(outside / "versions" / expect::k_profile_id));
        EXPECT_EQ(read_file(outside / "secret.json"), secret);
        EXPECT_TRUE(fs::exists(outside / "secret.json.tmp-0123456789abcdef"));
        EXPECT_FALSE(fs::exists(vanilla_file()));
    }
}

// A user running as themselves keeps their own links: a versions folder kept elsewhere is
// written through the link.
TEST_F(ClientInstallPosix, AsThemselvesUsersFollowTheirOwnLinks) {
    const fs::path elsewhere = m_temp / "elsewhere";
    fs::create_directory(elsewhere);
    write_file(registry(), R"({"profiles":{}})");
    fs::create_symlink(elsewhere, dir() / "versions");
    chown_tree(dir(), k_user, k_group);
    chown_tree(elsewhere, k_user, k_group);
    ASSERT_EQ(::lchown((dir() / "versions").c_str(), k_user, k_group), 0);

    const ProcessResult result = install_as_user({"--exclude-plix"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(fs::is_symlink(dir() / "versions"));
    EXPECT_TRUE(fs::exists(elsewhere / expect::k_vanilla_name /
                           (std::string(expect::k_vanilla_name) + ".json")));
}

// What can fail without the network fails before the old folders go: a launcher folder that
// takes no new file (the registry is replaced through one), a lock file the user may not open, a
// lock link that leads nowhere.
TEST_F(ClientInstallPosix, LocalChecksComeBeforeTheFirstWrite) {
    const fs::path lock = dir() / "launcher_profiles.json.lock";
    struct Case {
        std::string name;
        std::function<void()> spoil;
        std::string want_out;
    };
    const std::vector<Case> cases = {
        // The lock file is the first thing the install would make there.
        {"read-only launcher folder", [&] { ASSERT_EQ(::chmod(dir().c_str(), 0555), 0); },
         std::string(k_error) + lock.string() + ": Permission denied (os error 13)\n"},
        {"unreadable lock file",
         [&] {
             write_file(lock, "");
             ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);  // root's
         },
         std::string(k_error) + lock.string() + ": Permission denied (os error 13)\n"},
        {"dangling lock link",
         [&] { plant_link(m_temp / "gone" / "launcher_profiles.json.lock", lock); },
         std::string(k_error) + lock.string() + ": No such file or directory (os error 2)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir());
        fs::create_directory(dir());
        write_file(registry(), R"({"profiles":{}})");
        ASSERT_EQ(install({"--exclude-plix"}).status, 0);
        fs::remove(lock);
        write_file(profile_dir() / "mine.txt", "user's");
        chown_tree(dir(), k_user, k_group);
        const std::string before = read_file(vanilla_file());
        c.spoil();

        const ProcessResult result = install_as_user({"--exclude-plix"});
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_EQ(result.out, c.want_out);
        EXPECT_EQ(read_file(profile_dir() / "mine.txt"), "user's");
        EXPECT_EQ(read_file(vanilla_file()), before);
        ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    }
}

// Another install holds the lock: a run whose standard error is no terminal (a script, a
// scheduled job) still says that it waits, and an interrupt while it waits changes nothing.
TEST_F(ClientInstallPosix, WaitingSaysSoOnStandardErrorAndAnInterruptChangesNothing) {
    write_file(registry(), R"({"profiles":{}})");
    ASSERT_EQ(install({"--exclude-plix"}).status, 0);
    write_file(profile_dir() / "mine.txt", "user's");
    const std::string registry_before = read_file(registry());
    auto held = util::FileLock::acquire(dir() / "launcher_profiles.json.lock", [] {});
    ASSERT_TRUE(held) << held.error().message();
    // The replacement that the lock's holder is writing: the waiting install must leave it alone.
    const fs::path holders = dir() / "launcher_profiles.json.tmp-0123456789abcdef";
    write_file(holders, "being written");

    std::vector<std::string> args = {"-s", "INT", "5", cli_binary().string()};
    for (std::string& arg : install_args({"--exclude-plix"})) {
        args.push_back(std::move(arg));
    }
    ProcessOptions options;
    options.env["PELLARO_TEST_ORIGIN"] = m_service.base_url();
    const ProcessResult result = run_process("/usr/bin/timeout", args, options);
    EXPECT_EQ(result.status, 124) << result.out << result.err;  // interrupted by timeout
    EXPECT_NE(result.err.find("Another installation is changing " + registry().string() +
                              "; waiting for it to finish...\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(read_file(profile_dir() / "mine.txt"), "user's");
    EXPECT_EQ(read_file(registry()), registry_before);
    EXPECT_EQ(read_file(holders), "being written");
}

// Two installs of the same version at once take turns on the version folders too: neither finds
// the other's half-written folder in its way.
TEST_F(ClientInstallPosix, TwoInstallsOfOneVersionAtOnceBothSucceed) {
    write_file(registry(), R"({"profiles":{}})");
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        auto start = [this] {
            return std::async(std::launch::async, [this] { return install(); });
        };
        auto first = start();
        auto second = start();
        const ProcessResult one = first.get();
        const ProcessResult two = second.get();
        EXPECT_EQ(one.status, 0) << one.out << one.err;
        EXPECT_EQ(two.status, 0) << two.out << two.err;
        EXPECT_TRUE(fs::exists(profile_dir() / "plix.jar"));
    }
}

// A profile id of the longest name a file system takes (with ".json", 255 bytes) installs
// whole; one byte more is refused before the old folders go.
TEST_F(ClientInstallPosix, LongestProfileIdInstallsWholeAndLongerFailsFirst) {
    write_file(registry(), R"({"profiles":{}})");
    ASSERT_EQ(install({"--exclude-plix"}).status, 0);
    write_file(profile_dir() / "mine.txt", "user's");
    const std::string profile_path = "/v3/versions/fabric-loader/1.8.9/0.16.5/profile/json";
    for (const std::size_t length : {std::size_t{250}, std::size_t{230}, std::size_t{251}}) {
        SCOPED_TRACE(length);
        const std::string id(length, 'p');
        m_service.serve(profile_path, Json{{"id", id}, {"inheritsFrom", "1.8.9-gen2"}}.dump());
        const ProcessResult result = install({"--exclude-plix"});
        if (length <= 250) {
            ASSERT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_EQ(Json::parse(read_file(dir() / "versions" / id / (id + ".json")))["id"], id);
            EXPECT_EQ(Json::parse(read_file(
                          registry()))["profiles"]["Pellaro Gen2 Fabric 1.8.9"]["lastVersionId"],
                      id);
        } else {
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_FALSE(fs::exists(dir() / "versions" / id));
            EXPECT_TRUE(fs::exists(vanilla_file()));
        }
        EXPECT_EQ(temporaries(dir()), std::vector<std::string>{});
    }
    EXPECT_EQ(read_file(profile_dir() / "mine.txt"), "user's");
}

}  // namespace
}  // namespace pellaro::testing

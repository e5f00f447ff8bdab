// The launcher install on a POSIX system, as a user meets it: run with sudo in the user's folder,
// as that user against a read-only registry, with a launcher folder it cannot reach, with the
// disk failing at the flush, and twice at the same moment.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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
    ProcessResult install(std::vector<std::string> extra = {}) {
        return run_cli(install_args(std::move(extra)), m_service.base_url());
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

}  // namespace
}  // namespace pellaro::testing

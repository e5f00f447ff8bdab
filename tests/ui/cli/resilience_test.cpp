// Fault injection through the real program: for every install kind, every request that a clean
// install makes is broken in turn (an error status, a connection dropped half-way, a body that is
// not JSON, a response that stalls) on a fresh copy of the user's files. Each must end with one
// error line and status 1, and leave what the user had as it was: the launcher registry and old
// version folders, an existing instance zip or folder, the launch jar and server.jar (until the
// step that rewrites the launch jar), and the server must not be started.
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/cli_output.hpp"
#include "support/fixture_service.hpp"
#include "support/process.hpp"
#include "support/standin_java.hpp"
#include "support/temp_dir.hpp"
#include "util/utf8.hpp"

namespace pellaro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every stall run of a kind goes at once; on a loaded machine (or under Wine) a healthy response
// can take over a second to begin, and must not count as a stall.
constexpr std::string_view k_stall_timeout_ms = "4000";

const std::string k_plix_file = "/api/maven/latest/file/releases/net/pellaromc/plix";
const std::string k_details_1_8_9 = "/mc-versions/details/1.8.9.json";

// Relative path -> bytes for files, "/" appended for directories; absent paths are left out.
using Files = std::map<std::string, std::string>;

Files snapshot(const fs::path& root, const std::vector<std::string>& relatives) {
    Files files;
    for (const std::string& relative : relatives) {
        const fs::path start = root / relative;
        if (fs::is_regular_file(start)) {
            files[relative] = read_file(start);
            continue;
        }
        if (!fs::is_directory(start)) {
            continue;
        }
        files[relative + "/"] = "";
        for (const auto& entry : fs::recursive_directory_iterator(start)) {
            const std::string name = fs::relative(entry.path(), root).generic_string();
            if (entry.is_directory()) {
                files[name + "/"] = "";
            } else {
                files[name] = read_file(entry.path());
            }
        }
    }
    return files;
}

// Everything in `from` into the existing folder `to`, entry by entry: the Windows C++ library
// refuses to copy a folder onto one that exists.
void copy_into(const fs::path& from, const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(from)) {
        fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
    }
}

std::string fault_name(Fault fault) {
    switch (fault) {
        case Fault::error_status:
            return "error_status";
        case Fault::drop_mid_body:
            return "drop_mid_body";
        case Fault::invalid_json:
            return "invalid_json";
        case Fault::stall:
            return "stall";
        default:
            return "other";
    }
}

// Every file of a zip read to its end, which is where libzip checks each entry's CRC.
bool is_complete_zip(const fs::path& file) {
    int code = 0;
    zip_t* archive = zip_open(util::path_bytes(file).c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        return false;
    }
    bool whole = zip_get_num_entries(archive, 0) > 0;
    for (zip_int64_t i = 0; whole && i < zip_get_num_entries(archive, 0); ++i) {
        zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (entry == nullptr) {
            whole = false;
            break;
        }
        char buffer[8192];
        zip_int64_t n = 0;
        while ((n = zip_fread(entry, buffer, sizeof buffer)) > 0) {
        }
        whole = n == 0;
        zip_fclose(entry);
    }
    zip_discard(archive);
    return whole;
}

// One install kind: how the user's files look before, the command line, and what must survive.
struct Kind {
    std::string name;
    // Builds the user's files under the root (a clean install may be part of it).
    std::function<void(const fs::path& root, const std::string& origin)> arrange;
    std::function<std::vector<std::string>(const fs::path& root)> args;
    // Relative paths that every failure leaves byte for byte.
    std::vector<std::string> kept;
    // Relative paths kept byte for byte only when the fault comes before the launch jar is
    // rewritten; after that step the launch jar must still be a whole zip.
    std::vector<std::string> kept_before_launch_jar;
    std::string launch_jar;  // relative; empty for the launcher kinds
    bool starts_server = false;
    // Steps whose wrong bytes are accepted by design (a jar with no checksum that nothing reads).
    std::set<std::string> unchecked_jars;
};

// The steps after the launch jar is written: the details document and the vanilla server jar.
bool after_launch_jar(const std::string& path) {
    return path.starts_with("/mc-versions/details/") || path.ends_with("/server.jar");
}

ProcessOptions program_options() {
    ProcessOptions options;
    options.env["PELLARO_TEST_STALL_TIMEOUT_MS"] = std::string(k_stall_timeout_ms);
    // Only a guard against a hang: under Wine one run with retries takes over ten seconds.
    options.timeout = 120s;
    return options;
}

void expect_success(const ProcessResult& result, const std::string& what) {
    ASSERT_EQ(result.status, 0) << what << "\n" << result.out << result.err;
    ASSERT_TRUE(result.out.starts_with(k_installed)) << what << "\n" << result.out;
}

void install_client_files(const fs::path& root, const std::string&) {
    const fs::path launcher = root / "launcher";
    write_file(launcher / "launcher_profiles.json",
               "{\n  \"profiles\": {\n    \"Pellaro Gen2 Fabric 1.8.9\": {\"name\": \"Pellaro Gen2 "
               "Fabric 1.8.9\", \"type\": \"custom\", \"lastVersionId\": "
               "\"fabric-loader-0.16.5-1.8.9\"}\n  },\n  \"settings\": {\"keepLauncherOpen\": "
               "true}\n}\n");
    const fs::path versions = launcher / "versions";
    write_file(versions / "1.8.9-gen2" / "1.8.9-gen2.json", R"({"id":"1.8.9-gen2","old":true})");
    const fs::path profile = versions / "fabric-loader-0.16.5-1.8.9";
    write_file(profile / "fabric-loader-0.16.5-1.8.9.json", R"({"id":"old profile"})");
    write_file(profile / "plix.jar", "an older agent");
    write_file(profile / "notes.txt", "the player's notes");
    write_file(versions / "1.8.9" / "1.8.9.json", R"({"id":"1.8.9"})");
}

void install_mmc_zip_files(const fs::path& root, const std::string& origin) {
    // The same instance without Plix: a real zip whose bytes differ from a new one.
    expect_success(
        run_cli({"mmc", "-m", "1.8.9", "--exclude-plix", "--dir", (root / "instances").string()},
                origin, program_options()),
        "earlier zip");
}

void install_mmc_folder_files(const fs::path& root, const std::string& origin) {
    const fs::path instances = root / "instances";
    expect_success(run_cli({"mmc", "-m", "1.14.4", "-z", "false", "--dir", instances.string()},
                           origin, program_options()),
                   "other instance");
    write_file(instances / "Pellaro Gen2 Fabric 1.14.4" / "options.txt", "the player's settings");
}

void install_server_files(const fs::path& root, const std::string& origin) {
    // Another loader version, so that the launch jar's class path differs from a new one.
    expect_success(run_cli({"server", "-m", "1.8.9", "--loader-version", "0.16.4", "--exclude-plix",
                            "--dir", (root / "server").string()},
                           origin, program_options()),
                   "earlier server");
    write_file(root / "server" / "server.jar", "the user's own server jar");
}

void install_other_version_server_files(const fs::path& root, const std::string& origin) {
    expect_success(run_cli({"server", "-m", "1.14.4", "--loader-version", "0.16.5",
                            "--download-minecraft", "--dir", (root / "server").string()},
                           origin, program_options()),
                   "server of another version");
    // A java that only leaves a mark in its working directory (the server directory).
    install_standin_java(root / "bin");
}

const std::vector<Kind>& kinds() {
    // The library upgrades of 1.8.9 and the rewritten intermediary carry no "sha1"/"size" in the
    // server profile, and the Plix jar has no record anywhere: wrong bytes there are stored as
    // they came. The fabric-loader jar is read for its Main-Class, the other profile libraries and
    // the vanilla server jar are checked against their records.
    const std::set<std::string> server_unchecked = {
        k_plix_file,
        "/releases/org/ow2/asm/asm/9.6/asm-9.6.jar",
        "/releases/com/google/guava/guava/33.0.0-jre/guava-33.0.0-jre.jar",
        "/releases/com/google/code/gson/gson/2.10.1/gson-2.10.1.jar",
        "/releases/net/pellaromc/verdane-intermediary/1.8.9/verdane-intermediary-1.8.9.jar",
    };
    static const std::vector<Kind> all = {
        {"client",
         install_client_files,
         [](const fs::path& root) -> std::vector<std::string> {
             return {"client",
                     "-m",
                     "1.8.9",
                     "--loader-version",
                     "0.16.5",
                     "--dir",
                     (root / "launcher").string()};
         },
         // Every fetch comes before the old version folders are removed.
         {"launcher"},
         {},
         "",
         false,
         // The Plix jar is stored as it came.
         {k_plix_file}},
        {"mmc_zip",
         install_mmc_zip_files,
         [](const fs::path& root) -> std::vector<std::string> {
             return {"mmc", "-m", "1.8.9", "--dir", (root / "instances").string()};
         },
         {"instances"},
         {},
         "",
         false,
         {}},
        {"mmc_folder",
         install_mmc_folder_files,
         [](const fs::path& root) -> std::vector<std::string> {
             return {"mmc", "-m", "1.8.9", "-z", "false", "--dir", (root / "instances").string()};
         },
         // Also: no new instance folder that would block the next attempt.
         {"instances"},
         {},
         "",
         false,
         {}},
        {"server",
         install_server_files,
         [](const fs::path& root) -> std::vector<std::string> {
             return {"server", "-m",
                     "1.8.9",  "--loader-version",
                     "0.16.5", "--download-minecraft",
                     "--dir",  (root / "server").string()};
         },
         {},
         {"server/fabric-server-launch.jar", "server/server.jar"},
         "server/fabric-server-launch.jar",
         false,
         server_unchecked},
        {"server_run",
         install_other_version_server_files,
         [](const fs::path& root) -> std::vector<std::string> {
             return {"server",
                     "-m",
                     "1.8.9",
                     "--loader-version",
                     "0.16.5",
                     "--dir",
                     (root / "server").string(),
                     "run",
                     "--java",
                     util::path_text(install_standin_java(root / "bin"))};
         },
         {},
         {"server/fabric-server-launch.jar", "server/server.jar"},
         "server/fabric-server-launch.jar",
         true,
         server_unchecked},
    };
    return all;
}

// The user's files of one kind, made once, and the requests of a clean install over them.
struct Prepared {
    std::unique_ptr<TempDir> files;
    std::vector<std::string> steps;  // distinct request paths, in the order first asked
};

struct Totals {
    std::size_t cases = 0;  // kind and fault pairs
    std::size_t faults = 0;
    std::size_t failures = 0;
    std::size_t successes_by_design = 0;
    std::map<std::string, std::size_t> steps_per_kind;
};

Totals& totals() {
    static Totals all;
    return all;
}

class FaultInjection : public ::testing::TestWithParam<std::tuple<std::size_t, Fault>> {
  protected:
    static void TearDownTestSuite() {
        s_prepared.clear();
        const Totals& t = totals();
        std::size_t steps = 0;
        std::string per_kind;
        for (const auto& [kind, count] : t.steps_per_kind) {
            steps += count;
            per_kind += (per_kind.empty() ? "" : " ") + kind + "=" + std::to_string(count);
        }
        std::cout << "[resilience] " << t.cases << " cases, " << t.faults
                  << " faults injected over " << steps << " install steps (" << per_kind
                  << "): " << t.failures << " clean failures, " << t.successes_by_design
                  << " accepted by design\n";
        RecordProperty("cases", static_cast<int>(t.cases));
        RecordProperty("faults_injected", static_cast<int>(t.faults));
        RecordProperty("install_steps", static_cast<int>(steps));
    }

    const Kind& kind() const { return kinds()[std::get<0>(GetParam())]; }
    Fault fault() const { return std::get<1>(GetParam()); }

    // Arranges the user's files once per kind and records the steps of a clean install.
    const Prepared& prepared() {
        auto& slot = s_prepared[kind().name];
        if (slot.files) {
            return slot;
        }
        FixtureService service;
        auto files = std::make_unique<TempDir>();
        kind().arrange(files->path(), service.base_url());
        if (::testing::Test::HasFatalFailure()) {
            return slot;
        }
        TempDir scratch;
        copy_into(files->path(), scratch.path());
        service.clear_requests();
        const ProcessResult clean =
            run_cli(kind().args(scratch.path()), service.base_url(), program_options());
        if (clean.status != 0) {
            ADD_FAILURE() << "the clean install failed: " << clean.out << clean.err;
            return slot;
        }
        for (const std::string& path : service.requests()) {
            if (std::find(slot.steps.begin(), slot.steps.end(), path) == slot.steps.end()) {
                slot.steps.push_back(path);
            }
        }
        // Guards against a data set that no longer leads through the steps named here.
        for (const std::string& jar : kind().unchecked_jars) {
            EXPECT_NE(std::find(slot.steps.begin(), slot.steps.end(), jar), slot.steps.end())
                << jar;
        }
        if (!kind().launch_jar.empty()) {
            EXPECT_EQ(std::count_if(slot.steps.begin(), slot.steps.end(), after_launch_jar), 2);
        }
        slot.files = std::move(files);
        totals().steps_per_kind[kind().name] = slot.steps.size();
        return slot;
    }

    bool accepted_by_design(const std::string& step) const {
        return fault() == Fault::invalid_json && kind().unchecked_jars.contains(step);
    }

    // What one faulty run must leave behind. `asked` is how often the run asked for the step.
    void check_run(const std::string& step, const fs::path& root, const Files& before,
                   const Files& before_launch_jar, const ProcessResult& result, std::size_t asked) {
        SCOPED_TRACE(step);
        // A run that ended before its step (an earlier answer slower than the stall time-out on a
        // loaded machine, say) tells nothing of that step, and what it left is checked against
        // the wrong expectations.
        ASSERT_GT(asked, 0U) << "the run ended before it asked for the step: " << result.out;
        ++totals().faults;
        if (accepted_by_design(step)) {
            ++totals().successes_by_design;
            EXPECT_EQ(result.status, 0) << result.out << result.err;
            EXPECT_TRUE(result.out.starts_with(k_installed)) << result.out;
            if (kind().starts_server) {
                EXPECT_TRUE(fs::exists(root / "server" / k_java_marker));
            }
            return;
        }
        ++totals().failures;
        EXPECT_EQ(result.status, 1) << result.out << result.err;
        EXPECT_TRUE(result.out.starts_with(k_error)) << result.out;
        EXPECT_EQ(line_count(result.out), 1U) << result.out;
        EXPECT_EQ(snapshot(root, kind().kept), before);
        if (kind().starts_server) {
            EXPECT_FALSE(fs::exists(root / "server" / k_java_marker));
        }
        if (kind().launch_jar.empty()) {
            return;
        }
        if (!after_launch_jar(step)) {
            EXPECT_EQ(snapshot(root, kind().kept_before_launch_jar), before_launch_jar);
            return;
        }
        if (kind().starts_server) {
            // A run takes away the launch jar it wrote when a later step fails, so that the next
            // run installs again instead of starting without the new server.jar.
            EXPECT_FALSE(fs::exists(root / kind().launch_jar)) << result.out;
        } else {
            EXPECT_TRUE(is_complete_zip(root / kind().launch_jar)) << result.out;
        }
        // A download that fails leaves the old server.jar; one that arrives with other bytes
        // than its record is deleted.
        const fs::path server_jar = root / "server" / "server.jar";
        if (fault() == Fault::invalid_json && step.ends_with("/server.jar")) {
            EXPECT_FALSE(fs::exists(server_jar));
        } else {
            EXPECT_EQ(read_file(server_jar), before_launch_jar.at("server/server.jar"));
        }
    }

    static inline std::map<std::string, Prepared> s_prepared;
};

// A stalled response holds the run for the stall time-out, so stalls run side by side, each on a
// service of its own (a fault is set per path, and would hit the other runs too).
TEST_P(FaultInjection, EveryStepFailsCleanlyAndKeepsTheUsersFiles) {
    const Prepared& ready = prepared();
    ASSERT_TRUE(ready.files) << "the user's files could not be arranged";
    ++totals().cases;
    const Files before = snapshot(ready.files->path(), kind().kept);
    const Files before_launch_jar = snapshot(ready.files->path(), kind().kept_before_launch_jar);

    struct Run {
        std::string step;
        std::unique_ptr<TempDir> root;
        std::unique_ptr<FixtureService> service;
        std::future<ProcessResult> result;
    };
    auto start = [&](const std::string& step, FixtureService& service, std::launch policy) {
        Run run{step, std::make_unique<TempDir>(), nullptr, {}};
        copy_into(ready.files->path(), run.root->path());
        service.fault(step, fault());
        run.result =
            std::async(policy, [args = kind().args(run.root->path()), origin = service.base_url()] {
                return run_cli(args, origin, program_options());
            });
        return run;
    };
    if (fault() != Fault::stall) {
        FixtureService service;
        for (const std::string& step : ready.steps) {
            service.clear_requests();
            Run run = start(step, service, std::launch::deferred);
            const ProcessResult result = run.result.get();
            check_run(step, run.root->path(), before, before_launch_jar, result,
                      service.request_count(step));
            service.clear_fault(step);
        }
        return;
    }
    std::vector<Run> runs;
    for (const std::string& step : ready.steps) {
        auto service = std::make_unique<FixtureService>();
        Run run = start(step, *service, std::launch::async);
        run.service = std::move(service);
        runs.push_back(std::move(run));
    }
    for (Run& run : runs) {
        const ProcessResult result = run.result.get();
        check_run(run.step, run.root->path(), before, before_launch_jar, result,
                  run.service->request_count(run.step));
    }
}

std::string case_name(const ::testing::TestParamInfo<std::tuple<std::size_t, Fault>>& info) {
    return kinds()[std::get<0>(info.param)].name + "_" + fault_name(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AllKinds, FaultInjection,
                         ::testing::Combine(::testing::Range<std::size_t>(0, kinds().size()),
                                            ::testing::Values(Fault::error_status,
                                                              Fault::drop_mid_body,
                                                              Fault::invalid_json, Fault::stall)),
                         case_name);

}  // namespace
}  // namespace pellaro::testing

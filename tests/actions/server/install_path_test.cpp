/*
 * Runs install_path against an HTTP service inside the test process and checks what it reports,
 * writes and refuses. For each test the fixture redirects the global endpoints to that service,
 * picks an unused generation number and names a target directory below a temporary one. A test
 * then serves a loader profile if the default one does not suit it, installs through install or
 * install_inputs, and looks at the returned status, the progress updates collected in m_updates
 * and the files on disk. The service and the generation counter are shared by the whole suite, so
 * what one test serves at a path without a generation is still there for the next.
 */
#include "actions/server/install_path.hpp"

#include <gtest/gtest.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "actions/server/artifact.hpp"
#include "actions/server/checksum.hpp"
#include "actions/server/server_inputs.hpp"
#include "net/endpoints.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"
#include "support/zip_files.hpp"

namespace pellaro::actions::server {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

// SetUp serves this path anew for each test, with version 1.2.0, because one test replaces the
// answer with a version of its own.
const std::string k_plix_version_path = "/api/maven/latest/version/releases/net/pellaromc/plix";
const std::string k_plix_file_path = "/api/maven/latest/file/releases/net/pellaromc/plix";
const std::string k_standin_loader_jar_path =
    "/releases/net/fabricmc/fabric-loader/0.16.5/fabric-loader-0.16.5.jar";
// Loader 0.16.4 exists for one failure: the jar served here makes the installer report that it has
// no Main-Class attribute.
const std::string k_no_main_class_loader_jar_path =
    "/releases/net/fabricmc/fabric-loader/0.16.4/fabric-loader-0.16.4.jar";
// Carries no generation, so a test that points an install at it must first serve the details it
// wants there.
const std::string k_details_path = "/custom/details/1.8.9.json";

// The libraries of the fixture's Fabric server profile for 1.8.9, the extra libraries of 1.8.9
// and the Plix jar.
const std::vector<std::string> k_fabric_library_files = {
    "net/fabricmc/sponge-mixin/0.15.3+mixin.0.8.7/sponge-mixin-0.15.3+mixin.0.8.7.jar",
    "org/ow2/asm/asm/9.7.1/asm-9.7.1.jar",
    "org/ow2/asm/asm-tree/9.7.1/asm-tree-9.7.1.jar",
    "net/pellaromc/verdane-intermediary/1.8.9/verdane-intermediary-1.8.9.jar",
    "net/fabricmc/fabric-loader/0.16.5/fabric-loader-0.16.5.jar",
    "org/ow2/asm/asm/9.6/asm-9.6.jar",
    "com/google/guava/guava/33.0.0-jre/guava-33.0.0-jre.jar",
    "com/google/code/gson/gson/2.10.1/gson-2.10.1.jar",
    "net/pellaromc/plix/plix-1.2.0.jar",
};

// Gives an empty string when the jar has no manifest entry, so a comparison with the expected text
// fails instead of crashing.
std::string manifest_of(const fs::path& jar) {
    auto entries = testing::read_zip(jar);
    const auto* manifest = testing::find_entry(entries, "META-INF/MANIFEST.MF");
    return manifest == nullptr ? "" : manifest->data;
}

// The Class-Path entries of a launch jar manifest, unfolded and sorted.
std::vector<std::string> class_path_of(const fs::path& jar) {
    std::string manifest = manifest_of(jar);
    // A jar manifest breaks long lines and starts the continuation with one space. Erasing the
    // three characters CR, LF and space joins the pieces again; without this a library path cut in
    // two would compare as two wrong entries.
    for (std::size_t at; (at = manifest.find("\r\n ")) != std::string::npos;) {
        manifest.erase(at, 3);
    }
    auto start = manifest.find("Class-Path:");
    // "Class-Path:" is 11 characters long, so the value begins at start + 11 and runs to the end
    // of the unfolded line. It still includes the space after the colon.
    std::string value = manifest.substr(start + 11, manifest.find("\r\n", start) - start - 11);
    std::vector<std::string> entries;
    // Splits at spaces and drops empty pieces. For " a.jar b.jar" (12 characters) the first space
    // is at 0 and yields nothing, then 1 to 6 gives "a.jar"; from 7 no space is found, so min()
    // sets the end to 12 and gives "b.jar", and at becomes 13, which ends the loop. An empty value
    // gives no entries.
    for (std::size_t at = 0; at <= value.size();) {
        std::size_t space = std::min(value.find(' ', at), value.size());
        if (space > at) {
            entries.push_back(value.substr(at, space - at));
        }
        at = space + 1;
    }
    // Sorted so that callers can compare the set of entries without depending on the order in
    // which the installer lists them.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Answers with its head and one byte of the body, then nothing until released (or 30 s): the
// client learns at once what the connection is, so other requests need not wait behind it.
std::atomic<bool> g_release_trickles{false};
void trickle(const httplib::Request&, httplib::Response& response) {
    // A length of 1000 is announced but one byte is sent, so the client has to keep waiting for
    // the rest of the body.
    response.set_content_provider(1000, "application/java-archive",
                                  [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset == 0) {
                                          return sink.write("P", 1);
                                      }
                                      // 1500 rounds of 20 ms make the 30 s limit. Polling the flag
                                      // lets a waiting handler thread leave within about 20 ms of
                                      // its release, and the flag is atomic because the test sets
                                      // it from another thread.
                                      for (int i = 0; i < 1500 && !g_release_trickles; ++i) {
                                          std::this_thread::sleep_for(20ms);
                                      }
                                      // Ends the response short of its announced length, so it
                                      // can't pass for a finished download.
                                      return false;
                                  });
}

// One service for the suite (stopping one waits for its idle connections to time out). Each test
// asks for its own generation, so the profiles it serves do not meet those of another test.
class ServerInstall : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Must exist before the first fixture object is built, because m_service is bound to
        // *s_service in the member initialiser. GoogleTest calls this function before it
        // constructs any test of the suite.
        s_service = std::make_unique<testing::FixtureService>();
        // The two loader jars are registered once, as their paths contain no generation and no
        // test replaces them.
        s_service->serve_file(k_standin_loader_jar_path,
                              fs::path(PELLARO_TEST_JAVA_DIR) / "standin-loader.jar");
        s_service->serve_file(k_no_main_class_loader_jar_path,
                              fs::path(PELLARO_TEST_JAVA_DIR) / "standin-plix.jar");
    }
    static void TearDownTestSuite() { s_service.reset(); }

    void SetUp() override {
        // The service outlives the test, so requests left from earlier tests would spoil the
        // request counts.
        m_service.clear_requests();
        // Saved before the override below, since TearDown puts this value back; in the opposite
        // order it would restore the service's own endpoints.
        m_saved_endpoints = net::endpoints();
        net::testing::override_endpoints(m_service.endpoints());
        m_service.serve(k_plix_version_path, R"({"version":"1.2.0","isSnapshot":false})");
        // Incremented before use, so the first test gets 101 and no two tests share a number.
        m_generation = ++s_last_generation;
        // Names the directory without creating it: the installer has to cope with a target that
        // does not exist yet. A test that needs content there beforehand creates it itself.
        m_dir = m_temp / "server";
    }
    void TearDown() override { net::testing::override_endpoints(m_saved_endpoints); }

    InstallInputs inputs(net::LoaderType loader) const {
        return inputs_for(m_service, loader, m_generation);
    }

    // Builds a path below this test's generation: with generation 101, "/libraries/1.8.9" becomes
    // "/v3/versions/gen101/libraries/1.8.9".
    std::string gen_path(const std::string& rest) const {
        return "/v3/versions/gen" + std::to_string(m_generation) + rest;
    }

    Status install(net::LoaderType loader, DownloadMinecraft download, IncludePlix plix) {
        return install_inputs(inputs(loader), download, plix);
    }

    // Runs the installer to its end on the calling thread and reads the updates afterwards, so the
    // channel has to hold them all until then. The updates are collected before the status is
    // looked at, which makes them available for a failed install too.
    Status install_inputs(const InstallInputs& inputs, DownloadMinecraft download,
                          IncludePlix plix) {
        auto [sender, receiver] = util::make_channel<ProgressUpdate>();
        auto status = install_path(sender, inputs, m_dir, download, plix);
        // A test may install several times; m_updates then describes the latest run alone.
        m_updates.clear();
        // Closing the sender is what lets the loop below end once the queued updates have been
        // taken out.
        sender.close();
        while (auto update = receiver.recv()) {
            m_updates.push_back(std::move(*update));
        }
        // On failure m_report keeps the value of the previous successful install.
        if (!status) {
            return std::unexpected(status.error());
        }
        m_report = std::move(*status);
        return {};
    }
    // What the last install that succeeded reported.
    InstallReport m_report;

    // A Fabric server profile with the given libraries; 1.8.9 gets no extra libraries.
    void serve_fabric_profile(Json libraries, Json extra = {}) {
        // The "jvm" array mixes strings with a number on purpose, so that a test can see which
        // elements reach the launch jar. An "arguments" entry in `extra` replaces the whole
        // object, "jvm" included.
        Json profile = {{"id", "fabric-loader-0.16.5-1.8.9"},
                        {"mainClass", "net.fabricmc.loader.impl.launch.knot.KnotServer"},
                        {"arguments", {{"game", Json::array()}, {"jvm", {"-Da=1", 5, "-Db"}}}}};
        // A null value in `extra` removes the key.
        for (auto& [key, value] : extra.items()) {
            if (value.is_null()) {
                profile.erase(key);
            } else {
                profile[key] = value;
            }
        }
        // A null `libraries` leaves the key out altogether, while an empty array is written as an
        // empty list. The installer treats these differently: the first is an error, the second an
        // install without libraries.
        if (!libraries.is_null()) {
            profile["libraries"] = std::move(libraries);
        }
        // The path depends on the generation, which is fixed within a test, so a second call in
        // the same test replaces the profile of the first. The loops over cases rely on this.
        m_service.serve(gen_path("/fabric-loader/1.8.9/0.16.5/server/json"), profile.dump());
        m_service.serve(gen_path("/libraries/1.8.9"), "[]");
    }

    // The base URL ends in a slash because the installer puts the artifact path directly behind
    // it, without adding a separator.
    Json library(const std::string& name) const {
        return {{"name", name}, {"url", m_service.base_url() + "/releases/"}};
    }

    // Picks the updates for single files. The summary "Downloaded 9 libraries!" begins the same
    // way and is excluded by its ending; "Downloading server jar..." does not match the prefix.
    std::vector<ProgressUpdate> downloads_reported() const {
        std::vector<ProgressUpdate> found;
        for (const auto& update : m_updates) {
            if (update.text.starts_with("Downloaded ") && !update.text.ends_with("libraries!")) {
                found.push_back(update);
            }
        }
        return found;
    }

    static inline std::unique_ptr<testing::FixtureService> s_service;
    // Shared by the suite and raised once per test in SetUp.
    static inline std::uint32_t s_last_generation = 100;
    testing::FixtureService& m_service = *s_service;
    net::Endpoints m_saved_endpoints;
    std::uint32_t m_generation = 0;
    testing::TempDir m_temp;
    fs::path m_dir;
    std::vector<ProgressUpdate> m_updates;
};

TEST_F(ServerInstall, FabricWithPlixAndServerJar) {
    // Left over from an imagined earlier run: the loaders' directories have to be gone after the
    // install, while the user's server.properties has to stay as it was.
    ASSERT_TRUE(fs::create_directories(m_dir / ".fabric/remapped"));
    ASSERT_TRUE(fs::create_directories(m_dir / ".quilt"));
    testing::write_file(m_dir / "server.properties", "motd=kept");

    auto status = install(net::LoaderType::fabric, DownloadMinecraft::yes, IncludePlix::yes);
    ASSERT_TRUE(status) << status.error().message();

    ASSERT_GE(m_updates.size(), 2U);
    EXPECT_EQ(m_updates[0].fraction, 0.1F);
    EXPECT_EQ(m_updates[0].text,
              "Installing Pellaro Server for Minecraft 1.8.9 using Fabric Loader "
              "0.16.5 to " +
                  m_dir.string());
    EXPECT_EQ(m_updates[1].fraction, 0.2F);
    EXPECT_EQ(m_updates[1].text, "Installing libraries");
    // Downloads may finish in any order, so the names are compared as multisets, and the position
    // in the list determines just the counter in the text and a growing fraction.
    auto downloads = downloads_reported();
    ASSERT_EQ(downloads.size(), 9U);
    std::multiset<std::string> names;
    for (std::size_t i = 0; i < downloads.size(); ++i) {
        const std::string suffix = ", " + std::to_string(i + 1) + "/9";
        ASSERT_TRUE(downloads[i].text.ends_with(suffix)) << downloads[i].text;
        // "Downloaded " is 11 characters long. From "Downloaded asm-9.6.jar, 6/9" (27 characters)
        // it takes 27 - 11 - 5 = 11 characters after the prefix, which is "asm-9.6.jar".
        names.insert(downloads[i].text.substr(11, downloads[i].text.size() - 11 - suffix.size()));
        EXPECT_GT(downloads[i].fraction, i == 0 ? 0.2F : downloads[i - 1].fraction);
    }
    // The downloads share the range from 0.2 to 0.7, so the last one lands on 0.7 however many
    // there are. Compared as floats because the value is the result of arithmetic.
    EXPECT_FLOAT_EQ(downloads.back().fraction, 0.7F);
    std::multiset<std::string> want_names;
    for (const auto& file : k_fabric_library_files) {
        want_names.insert(fs::path(file).filename().string());
    }
    EXPECT_EQ(names, want_names);
    // Two opening updates, nine files, then the summary at index 11 and the server jar at index
    // 12.
    ASSERT_EQ(m_updates.size(), 2U + 9U + 2U);
    EXPECT_EQ(m_updates[11].fraction, 0.8F);
    EXPECT_EQ(m_updates[11].text, "Downloaded 9 libraries!");
    EXPECT_EQ(m_updates[12].fraction, 0.9F);
    EXPECT_EQ(m_updates[12].text, "Downloading server jar...");

    std::vector<std::string> want_class_path;
    // The list contains asm in versions 9.7.1 and 9.6. Both have to be on disk and in the class
    // path, so the installer must not merge libraries that differ in version alone.
    for (const auto& file : k_fabric_library_files) {
        EXPECT_TRUE(fs::is_regular_file(m_dir / "libraries" / file)) << file;
        want_class_path.push_back("libraries/" + file);
    }
    std::sort(want_class_path.begin(), want_class_path.end());
    const auto jar = m_dir / "fabric-server-launch.jar";
    EXPECT_EQ(class_path_of(jar), want_class_path);
    auto entries = testing::read_zip(jar);
    // The loader jar's own Main-Class is what the Plix launcher starts.
    EXPECT_EQ(testing::find_entry(entries, "pellaro-args.json")->data,
              R"({"plix_jar":"libraries/net/pellaromc/plix/plix-1.2.0.jar",)"
              R"("main_class":"standin.loader.ServerLauncher",)"
              R"("jvm_args":["-Dlog4j2.formatMsgNoLookups=true"]})");
    // Three main classes are involved: the profile's goes into this properties file, the loader
    // jar's into pellaro-args.json, and the manifest names the Plix launcher, which the JVM starts
    // first.
    EXPECT_EQ(testing::find_entry(entries, "fabric-server-launch.properties")->data,
              "launch.mainClass=net.fabricmc.loader.impl.launch.knot.KnotServer\n");
    EXPECT_EQ(*read_jar_manifest_attribute(jar, "Main-Class"),
              "net.pellaromc.server_launcher.ServerLauncher");
    EXPECT_EQ(*read_jar_manifest_attribute(jar, "Minecraft-Version"), "1.8.9");

    EXPECT_EQ(*sha1_hex(m_dir / "server.jar"), "ceff527c9b845d14e44c4cd768c3a54df2274af7");
    EXPECT_FALSE(fs::exists(m_dir / ".fabric"));
    EXPECT_FALSE(fs::exists(m_dir / ".quilt"));
    EXPECT_EQ(testing::read_file(m_dir / "server.properties"), "motd=kept");
}

TEST_F(ServerInstall, QuiltWithoutPlixOrServerJar) {
    auto status = install(net::LoaderType::quilt, DownloadMinecraft::no, IncludePlix::no);
    ASSERT_TRUE(status) << status.error().message();

    const auto jar = m_dir / "quilt-server-launch.jar";
    EXPECT_EQ(*read_jar_manifest_attribute(jar, "Main-Class"),
              "org.quiltmc.loader.impl.launch.server.QuiltServerLauncher");
    // Neither extra entry belongs in this jar: the first goes with Plix and the second was seen in
    // the Fabric launch jar.
    auto entries = testing::read_zip(jar);
    EXPECT_EQ(testing::find_entry(entries, "pellaro-args.json"), nullptr);
    EXPECT_EQ(testing::find_entry(entries, "fabric-server-launch.properties"), nullptr);
    EXPECT_EQ(class_path_of(jar).size(), 8U);
    EXPECT_EQ(downloads_reported().size(), 8U);
    // Without a server jar to fetch, the library summary is the last update.
    EXPECT_EQ(m_updates.back().text, "Downloaded 8 libraries!");
    EXPECT_FALSE(fs::exists(m_dir / "libraries/net/pellaromc/plix"));
    EXPECT_FALSE(fs::exists(m_dir / "server.jar"));
    EXPECT_FALSE(fs::exists(m_dir / "fabric-server-launch.jar"));
    // Leaving Plix out must avoid even the question for its latest version, so an install without
    // it does not depend on that answer.
    EXPECT_EQ(m_service.request_count(k_plix_version_path), 0U);
}

TEST_F(ServerInstall, ThreeLibrariesAndPlixCountFour) {
    // Plix is counted along with the libraries, so these three entries make a total of four.
    serve_fabric_profile(
        Json::array({library("org.ow2.asm:asm:9.6"), library("org.ow2.asm:asm:9.7.1"),
                     library("org.ow2.asm:asm-tree:9.7.1")}));
    auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::yes);
    ASSERT_TRUE(status) << status.error().message();

    auto downloads = downloads_reported();
    ASSERT_EQ(downloads.size(), 4U);
    // Each finished download adds 0.5 / 4 = 0.125 to the starting 0.2: 0.325, 0.45, 0.575 and 0.7.
    const float want[] = {0.325F, 0.45F, 0.575F, 0.7F};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(downloads[i].fraction, want[i]);
        EXPECT_TRUE(downloads[i].text.ends_with(", " + std::to_string(i + 1) + "/4"));
    }
    // Strings only; the number in the profile's "jvm" array is skipped.
    auto entries = testing::read_zip(m_dir / "fabric-server-launch.jar");
    EXPECT_NE(testing::find_entry(entries, "pellaro-args.json")
                  ->data.find(R"("jvm_args":["-Da=1","-Db"])"),
              std::string::npos);
}

TEST_F(ServerInstall, EmptyLibraryListStillWritesTheLaunchJar) {
    // This "arguments" object has no "jvm" key, which must not be an error.
    serve_fabric_profile(Json::array(), {{"arguments", {{"game", Json::array()}}}});
    auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
    ASSERT_TRUE(status) << status.error().message();

    // With nothing to download there are no updates for single files: the fraction goes from 0.2
    // straight to 0.8.
    ASSERT_EQ(m_updates.size(), 3U);
    EXPECT_EQ(m_updates[2].fraction, 0.8F);
    EXPECT_EQ(m_updates[2].text, "Downloaded 0 libraries!");
    // Compared as a whole, so the order of the attributes and the line ends count as well. The
    // Class-Path line stays, with no value and no space after the colon.
    EXPECT_EQ(manifest_of(m_dir / "fabric-server-launch.jar"),
              "Manifest-Version: 1.0\r\n"
              "Main-Class: net.fabricmc.loader.launch.server.FabricServerLauncher\r\n"
              "Class-Path:\r\n"
              "Minecraft-Version: 1.8.9\r\r\n");
}

TEST_F(ServerInstall, ProfileProblemsFailBeforeTheLaunchJar) {
    struct Case {
        std::string name;
        Json libraries;
        Json extra;
        std::string want;
    };
    // A coordinate group:artifact:version becomes group/artifact/version/artifact-version.jar,
    // with the dots of the group turned into slashes. The version thus appears twice:
    // a:b:../../../x gives a/b/../../../x/b-../../../x.jar, whose three ".." climb from a/b to the
    // parent of the libraries directory. The group /etc gives a rooted path, which std::filesystem
    // would put in place of the directory it is joined to.
    const Case cases[] = {
        {"no mainClass",
         Json::array(),
         {{"mainClass", nullptr}},
         "Could not find main class entry"},
        {"mainClass not a string",
         Json::array(),
         {{"mainClass", 7}},
         "Could not find main class entry"},
        {"no libraries", nullptr, {}, "No libraries were specified"},
        {"libraries not an array", Json::object(), {}, "No libraries were specified"},
        {"library without name", Json::array({Json{{"url", "x"}}}), {}, "Library had no name!"},
        {"library name not a string",
         Json::array({Json{{"name", 1}, {"url", "x"}}}),
         {},
         "Library had no name!"},
        {"library not an object", Json::array({"a:b:c"}), {}, "Library had no name!"},
        {"library without url", Json::array({Json{{"name", "a:b:1"}}}), {}, "Library had no url!"},
        {"coordinate too short",
         Json::array({library("a:b")}),
         {},
         "Invalid maven coordinate (want group:artifact:version): a:b"},
        {"dot-dot in the version",
         Json::array({library("a:b:../../../x")}),
         {},
         "Library a:b:../../../x would be written outside the libraries directory: "
         "a/b/../../../x/b-../../../x.jar"},
        {"absolute group",
         Json::array({library("/etc:b:1")}),
         {},
         "Library /etc:b:1 would be written outside the libraries directory: /etc/b/1/b-1.jar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve_fabric_profile(c.libraries, c.extra);
        auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message(), c.want);
        // The launch jar refers to the libraries, so a profile that fails must not leave one
        // behind.
        EXPECT_FALSE(fs::exists(m_dir / "fabric-server-launch.jar"));
        EXPECT_FALSE(fs::exists(m_temp / "x"));
    }
}

TEST_F(ServerInstall, QuiltNeedsLauncherMainClass) {
    // The profile has a "mainClass" that would do for Fabric, and its library list is present
    // though empty. The error therefore shows that Quilt does not fall back on that entry.
    m_service.serve(gen_path("/quilt-loader/1.8.9/0.29.1/server/json"),
                    R"({"id":"q","mainClass":"org.quiltmc.loader.impl.launch.knot.KnotServer",)"
                    R"("libraries":[]})");
    m_service.serve(gen_path("/libraries/1.8.9"), "[]");
    auto status = install(net::LoaderType::quilt, DownloadMinecraft::no, IncludePlix::no);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "Could not find main class entry");
}

TEST_F(ServerInstall, AFailingLibraryCancelsTheOthers) {
    // Reset here because the flag stays true after the test and would make trickle return at once
    // if the test were repeated in the same process.
    g_release_trickles = false;
    // The failing one on a port where nothing listens: it fails at once, whatever the client
    // does with the other requests to the service.
    Json refused = {{"name", "missing:gone:1"}, {"url", "http://127.0.0.1:1/"}};
    // The failing library is listed between the two slow ones, so cancelling has to reach entries
    // both before and after it.
    serve_fabric_profile(
        Json::array({library("slow:trickles:1"), refused, library("slow:trickles:2")}));
    m_service.handle("/releases/slow/trickles/1/trickles-1.jar", trickle);
    m_service.handle("/releases/slow/trickles/2/trickles-2.jar", trickle);
    const auto start = std::chrono::steady_clock::now();
    auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
    const auto took = std::chrono::steady_clock::now() - start;
    // Set before the first assertion: a failing ASSERT leaves the function, and the handler
    // threads would otherwise go on waiting for up to 30 s.
    g_release_trickles = true;

    ASSERT_FALSE(status);
    EXPECT_TRUE(status.error().message().starts_with("Failed to download library: "))
        << status.error().message();
    EXPECT_NE(status.error().message().find("http://127.0.0.1:1/missing/gone/1/gone-1.jar"),
              std::string::npos)
        << status.error().message();
    // A slow response lasts up to 30 s, so finishing within 10 s means that the installer did not
    // wait for it.
    EXPECT_LT(took, 10s);
    // Neither a partial file nor the directories made for it may remain.
    EXPECT_FALSE(fs::exists(m_dir / "libraries/slow"));
    EXPECT_FALSE(fs::exists(m_dir / "fabric-server-launch.jar"));
}

TEST_F(ServerInstall, ABadLibraryCancelsDownloadsAlreadyStarted) {
    // The first entry is valid and its response stalls; the second has no name. The error for the
    // second must come through without waiting for the first.
    serve_fabric_profile(Json::array({library("slow:stalls:1"), Json{{"url", "x"}}}));
    m_service.fault("/releases/slow/stalls/1/stalls-1.jar", testing::Fault::stall);
    const auto start = std::chrono::steady_clock::now();
    auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "Library had no name!");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(ServerInstall, LibraryRecordsAreChecked) {
    const std::string asm_sha1 = "73289348dffff5a74e22b6829b5fbdb0e3183060";
    // Error messages show the path with symbolic links resolved, and the temporary directory may
    // itself lie behind one. Canonical is applied to the temporary directory because it needs an
    // existing path and the server directory is not there yet. make_preferred gives the separators
    // of the platform.
    const fs::path file =
        (fs::canonical(m_temp.path()) / "server/libraries/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar")
            .make_preferred();
    struct Case {
        std::string name;
        Json record;
        std::string want;  // empty: succeeds
    };
    // The served jar is 294 bytes long and has the digest above. The wrong size comes with the
    // right digest and the wrong digest without a size, so each failure has one cause.
    const Case cases[] = {
        {"matching", {{"sha1", asm_sha1}, {"size", 294}}, ""},
        {"size only", {{"size", 294}}, ""},
        {"wrong size",
         {{"sha1", asm_sha1}, {"size", 295}},
         "Failed to download library: Downloaded file " + file.string() +
             " does not match its record: size 294 bytes instead of 295"},
        {"wrong digest",
         {{"sha1", std::string(40, '0')}},
         "Failed to download library: Downloaded file " + file.string() +
             " does not match its record: SHA-1 " + asm_sha1 + " instead of " +
             std::string(40, '0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json lib = library("org.ow2.asm:asm:9.7.1");
        for (auto& [key, value] : c.record.items()) {
            lib[key] = value;
        }
        serve_fabric_profile(Json::array({lib}));
        auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
        if (c.want.empty()) {
            ASSERT_TRUE(status) << status.error().message();
            EXPECT_TRUE(fs::exists(file));
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().message(), c.want);
            // A file that does not match its record is deleted, so a later run can't take it for a
            // good one.
            EXPECT_FALSE(fs::exists(file));
        }
        // Otherwise the file of a case that succeeded would still be there for the next one and
        // hide what that case did.
        fs::remove_all(m_dir);
    }
}

// A check of the wrong type would silently turn the verification off: it fails the profile, as a
// wrong type does everywhere else, before the download. Absent and null mean no check.
TEST_F(ServerInstall, LibraryChecksOfTheWrongTypeFailBeforeTheDownload) {
    const std::string name = "org.ow2.asm:asm:9.7.1";
    const std::string jar = "/releases/org/ow2/asm/asm/9.7.1/asm-9.7.1.jar";
    // Each message starts with the coordinate, which tells the user which of many libraries has
    // the bad record.
    const auto refused = [&](const std::string& why) { return "Library " + name + ": " + why; };
    struct Case {
        std::string name;
        Json record;
        std::string want;  // empty: succeeds
    };
    const Case cases[] = {
        {"sha1 a number", {{"sha1", 5}}, refused("expected a string at sha1, found 5")},
        {"sha1 an object",
         {{"sha1", Json::object()}},
         refused("expected a string at sha1, found an object")},
        {"size a string",
         {{"size", "294"}},
         refused("expected an integer at size, found a string")},
        {"size negative",
         {{"size", -1}},
         refused("expected an integer within the range of u64 at size, found -1")},
        {"size a fraction", {{"size", 294.5}}, refused("expected an integer at size, found 294.5")},
        {"size a boolean",
         {{"size", true}},
         refused("expected an integer at size, found a boolean")},
        {"null checks", {{"sha1", nullptr}, {"size", nullptr}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json lib = library(name);
        for (auto& [key, value] : c.record.items()) {
            lib[key] = value;
        }
        serve_fabric_profile(Json::array({lib}));
        // The count below has to be that of this case alone.
        m_service.clear_requests();
        auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
        if (c.want.empty()) {
            ASSERT_TRUE(status) << status.error().message();
        } else {
            ASSERT_FALSE(status);
            EXPECT_EQ(status.error().message(), c.want);
            // No request for the jar shows that the record was rejected before the download
            // started, not after it.
            EXPECT_EQ(m_service.request_count(jar), 0U);
            EXPECT_FALSE(fs::exists(m_dir / "fabric-server-launch.jar"));
        }
        fs::remove_all(m_dir);
    }
}

TEST_F(ServerInstall, ServerJarIsCheckedAndDeletedOnMismatch) {
    // The digest is part of the URL, so the jar stays the same in both cases and just the record
    // about it changes.
    const std::string good_sha1 = "ceff527c9b845d14e44c4cd768c3a54df2274af7";
    const std::string url = m_service.vendor_url() + "/v1/objects/" + good_sha1 + "/server.jar";
    const fs::path server_jar =
        (fs::canonical(m_temp.path()) / "server/server.jar").make_preferred();
    struct Case {
        std::string name;
        std::string sha1;
        int size;
        std::string want;
    };
    // The server jar is 437 bytes long. The first case keeps that size and changes the digest; the
    // second keeps the digest and says 436.
    const Case cases[] = {
        {"wrong digest", std::string(40, 'f'), 437,
         "Downloaded file " + server_jar.string() + " does not match its record: SHA-1 " +
             good_sha1 + " instead of " + std::string(40, 'f')},
        {"wrong size", good_sha1, 436,
         "Downloaded file " + server_jar.string() +
             " does not match its record: size 437 bytes instead of 436"},
    };
    // this-> is needed because the new variable hides the method of the same name from its own
    // declaration onwards.
    InstallInputs inputs = this->inputs(net::LoaderType::fabric);
    inputs.game_version.details = m_service.base_url() + k_details_path;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json details = {
            {"id", "1.8.9"},
            {"normalizedVersion", "1.8.9"},
            {"downloads", {{"server", {{"sha1", c.sha1}, {"size", c.size}, {"url", url}}}}}};
        m_service.serve(k_details_path, details.dump());
        auto status = install_inputs(inputs, DownloadMinecraft::yes, IncludePlix::no);
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error().message(), c.want);
        EXPECT_FALSE(fs::exists(server_jar));
        // The server jar is fetched after the launch jar has been written, so this failure leaves
        // the launch jar and the libraries in place.
        EXPECT_TRUE(fs::exists(m_dir / "fabric-server-launch.jar"));
    }
}

TEST_F(ServerInstall, VersionWithoutServerJarFails) {
    InstallInputs inputs = this->inputs(net::LoaderType::fabric);
    inputs.game_version.details = m_service.base_url() + k_details_path;
    // The "downloads" object is there but has no "server" entry, which is an error as soon as the
    // server jar is asked for.
    m_service.serve(k_details_path, R"({"normalizedVersion":"1.8.9","downloads":{}})");
    auto status = install_inputs(inputs, DownloadMinecraft::yes, IncludePlix::no);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "Version does not have download for side server");
}

TEST_F(ServerInstall, UnsafePlixVersionFailsBeforeItsDownload) {
    serve_fabric_profile(Json::array());
    // Replaces the answer from SetUp. The version becomes part of the file name of the Plix jar,
    // so it has to pass the same kind of path check as a library coordinate.
    m_service.serve(k_plix_version_path, R"({"version":"/../../../evil","isSnapshot":false})");
    auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::yes);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(),
              "Plix version /../../../evil would be written outside the libraries directory");
    EXPECT_EQ(m_service.request_count(k_plix_file_path), 0U);
}

TEST_F(ServerInstall, LoaderJarWithoutMainClassFails) {
    InstallInputs loader_0_16_4 = inputs(net::LoaderType::fabric);
    // Selects the loader whose jar has no Main-Class. The install fails even though Plix, whose
    // settings record that class, is not included.
    loader_0_16_4.loader_version.version = "0.16.4";
    auto status = install_inputs(loader_0_16_4, DownloadMinecraft::no, IncludePlix::no);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "Couldn't find 'Main-Class' attribute in jar manifest!");
    EXPECT_FALSE(fs::exists(m_dir / "fabric-server-launch.jar"));
}

TEST_F(ServerInstall, UrlAndArtifactPathAreJoinedAsTheyAre) {
    // The URL lacks its final slash. "/releases" and "org/ow2/..." are joined to
    // "/releasesorg/ow2/...", which the service does not have, so the install fails; the count of
    // one also shows that the request is not repeated.
    serve_fabric_profile(Json::array(
        {Json{{"name", "org.ow2.asm:asm:9.6"}, {"url", m_service.base_url() + "/releases"}}}));
    auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
    ASSERT_FALSE(status);
    EXPECT_EQ(m_service.request_count("/releasesorg/ow2/asm/asm/9.6/asm-9.6.jar"), 1U);
}

TEST_F(ServerInstall, SymlinkedDirectoryIsResolvedButShownAsTyped) {
    fs::create_directories(m_temp / "real");
    std::error_code error;
    fs::create_directory_symlink(m_temp / "real", m_temp / "link", error);
    // Creating a symbolic link can need a privilege, on Windows for example, so a refusal skips
    // the test instead of failing it.
    if (error) {
        GTEST_SKIP() << "this system cannot make a symbolic link here: " << error.message();
    }
    // "deeper" does not exist yet, so the installer has to resolve the part that does exist, the
    // link, and create the rest below its target.
    m_dir = m_temp / "link" / "deeper";
    serve_fabric_profile(Json::array({library("org.ow2.asm:asm:9.6")}));
    auto status = install(net::LoaderType::fabric, DownloadMinecraft::no, IncludePlix::no);
    ASSERT_TRUE(status) << status.error().message();

    // The user sees the path as given, with "link" in it, while the files are looked up through
    // "real".
    EXPECT_TRUE(m_updates[0].text.ends_with(" to " + (m_temp / "link" / "deeper").string()));
    EXPECT_TRUE(
        fs::is_regular_file(m_temp / "real/deeper/libraries/org/ow2/asm/asm/9.6/asm-9.6.jar"));
    EXPECT_FALSE(fs::is_symlink(m_temp / "real/deeper"));
    EXPECT_EQ(class_path_of(m_temp / "real/deeper/fabric-server-launch.jar"),
              (std::vector<std::string>{"libraries/org/ow2/asm/asm/9.6/asm-9.6.jar"}));
}

TEST_F(ServerInstall, InstallingTwiceGivesTheSameFiles) {
    // Collects relative names, not contents: what is compared is which files and directories
    // exist.
    auto list_files = [this] {
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir)) {
            files.insert(fs::relative(entry.path(), m_dir).string());
        }
        return files;
    };
    ASSERT_TRUE(install(net::LoaderType::fabric, DownloadMinecraft::yes, IncludePlix::yes));
    auto first = list_files();
    // Puts back a directory that the installer removes, so the two lists agree if the second run
    // removes it as well.
    fs::create_directories(m_dir / ".fabric");
    ASSERT_TRUE(install(net::LoaderType::fabric, DownloadMinecraft::yes, IncludePlix::yes));
    EXPECT_EQ(list_files(), first);
    // Two equal lists would also result if neither run had fetched the server jar, so its presence
    // is checked separately.
    EXPECT_EQ(first.count("server.jar"), 1U);
}

TEST_F(ServerInstall, DownloadLibraryWithAnUnsafePathMakesNoRequest) {
    m_service.clear_requests();
    // Calls the function directly, without a profile. The version ".." gives a/b/../b-...jar: the
    // directory a/b/.. and the name "b-" + ".." + ".jar". That path would resolve to a place still
    // below the directory, yet it is refused, so a ".." part is enough for the error.
    auto path = download_library(m_temp.path(), "a:b:..", m_service.base_url() + "/releases/");
    ASSERT_FALSE(path);
    EXPECT_EQ(path.error().message(),
              "Library a:b:.. would be written outside the libraries directory: a/b/../b-...jar");
    EXPECT_TRUE(m_service.requests().empty());
}

}  // namespace
}  // namespace pellaro::actions::server

/*
 * Runs the instance installer against a local fixture service that gives prepared answers. SetUp()
 * points the global endpoints at the service shared by the suite and loads the default documents;
 * TearDown() puts the saved endpoints back. A test can replace single answers with the serve
 * functions, which has to happen before install(), and can alter what inputs() returns. Afterwards
 * it looks at m_report, m_progress and the output directory.
 */
#pragma once
// The instance installer with the services as they answer for game version 1.8.9, shared by the
// tests of both systems.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "actions/prism_pack/prism_pack.hpp"
#include "net/endpoints.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::actions::prism_pack::install_test {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

inline const std::string k_plix_path = "/api/maven/latest/version/releases/net/pellaromc/plix";
inline constexpr std::string_view k_lwjgl_version = "2.9.4-nightly-20150209";

// The values mirror the answers of serve_defaults() and have to change with them: the upgrade
// com.example.group:lib:1.0, for example, appears with its group and name joined as the uid
// com.example.group.lib and 1.0 as cachedVersion.
inline const std::string k_pack_1_8_9 = R"({
  "components": [
    {
      "cachedName": "LWJGL 2",
      "cachedVersion": "2.9.4-nightly-20150209",
      "cachedVolatile": true,
      "dependencyOnly": true,
      "uid": "org.lwjgl",
      "version": "2.9.4-nightly-20150209"
    },
    {
      "cachedName": "Minecraft",
      "cachedRequires": [
        {
          "suggests": "2.9.4-nightly-20150209",
          "uid": "org.lwjgl"
        }
      ],
      "cachedVersion": "1.8.9",
      "important": true,
      "uid": "net.minecraft",
      "version": "1.8.9"
    },
    {
      "cachedName": "Intermediary Mappings",
      "cachedRequires": [
        {
          "equals": "1.8.9",
          "uid": "net.minecraft"
        }
      ],
      "cachedVersion": "1.8.9",
      "dependencyOnly": true,
      "uid": "net.fabricmc.intermediary",
      "version": "1.8.9"
    },
    {
      "cachedName": "Fabric Loader",
      "cachedRequires": [
        {
          "uid": "net.fabricmc.intermediary"
        }
      ],
      "cachedVersion": "0.16.5",
      "uid": "net.fabricmc.fabric-loader",
      "version": "0.16.5"
    },
    {
      "cachedName": "asm",
      "cachedVersion": "9.6",
      "uid": "org.ow2.asm.asm"
    },
    {
      "cachedName": "lib",
      "cachedVersion": "1.0",
      "uid": "com.example.group.lib"
    },
    {
      "cachedName": "Plix",
      "cachedVersion": "1.2.0",
      "uid": "net.pellaromc.plix"
    }
  ],
  "formatVersion": 1
})";

// The services as they answer for game version 1.8.9 with stable generation 2, Fabric 0.16.5.
class PrismPackInstall : public ::testing::Test {
  protected:
    // One service for the suite: stopping one waits for its idle connections to time out.
    static void SetUpTestSuite() {
        s_service = std::make_unique<pellaro::testing::FixtureService>();
    }
    static void TearDownTestSuite() { s_service.reset(); }

    void SetUp() override {
        // The endpoints are shared by the whole process, so they are saved before the override;
        // otherwise later tests in the same program would keep talking to this service.
        m_saved_endpoints = net::endpoints();
        net::testing::override_endpoints(m_service.endpoints());
        // The service outlives the single test, so recorded requests and replaced answers from the
        // test before would still be there without these two calls.
        m_service.clear_requests();
        serve_defaults();
    }
    void TearDown() override { net::testing::override_endpoints(m_saved_endpoints); }

    void serve_defaults() {
        m_service.clear_fault(k_plix_path);
        // The latest and the stable generation differ on purpose: the Gen2 in the default folder
        // name can only match if the stable one is used.
        m_service.serve(
            "/v3/versions/intermediary_generations",
            R"({"latestIntermediaryGeneration": 3, "stableIntermediaryGeneration": 2})");
        m_service.serve("/mc/1.8.9.json", vanilla_1_8_9().dump());
        serve_lwjgl(m_service.vendor_url() + "/org/lwjgl/lwjgl/lwjgl/2.9.4/lwjgl.jar");
        serve_profile("/v3/versions/fabric-loader/1.8.9/0.16.5/profile/json");
        serve_library_upgrades("/v3/versions/libraries/1.8.9",
                               R"([{"name": "org.ow2.asm:asm:9.6", "url": "https://maven.test/"},
                                   {"name": "com.example.group:lib:1.0", "url": "https://other.test/"}])");
        m_service.serve(k_plix_path, R"({"version": "1.2.0", "isSnapshot": false})");
    }

    static Json vanilla_1_8_9() {
        // Parsed anew on each call, so a test can alter the returned document and serve it without
        // affecting others.
        return Json::parse(R"({
            "assetIndex": {"id": "1.8"},
            "downloads": {"client": {"sha1": "abc", "size": 3, "url": "https://vendor.test/c.jar"}},
            "id": "1.8.9",
            "libraries": [{"name": "org.ow2.asm:asm-all:5.0.3"}, {"name": "com.mojang:netty:1.6"}],
            "mainClass": "net.minecraft.launchwrapper.Launch",
            "minecraftArguments": "--username ${auth_player_name}",
            "releaseTime": "2015-12-03T09:24:39+00:00",
            "type": "release"
        })");
    }

    // The details document with one LWJGL library, whose artifact URL is `url` (none when empty).
    void serve_lwjgl(const std::string& url, std::string_view version = k_lwjgl_version) {
        Json lwjgl = {{"name", "org.lwjgl.lwjgl:lwjgl:" + std::string(version)}};
        // An empty URL leaves the whole "artifact" key out, which is a different case from an
        // artifact with an empty URL.
        if (!url.empty()) {
            lwjgl["artifact"] = {{"url", url}};
        }
        // nlohmann reads a braced list as an object when each element is a pair that starts with a
        // string, and as an array otherwise. "libraries" therefore becomes an array of two
        // objects, with the similarly named lwjgl_util ahead of the library that carries the
        // version.
        Json details = {{"normalizedVersion", "1.8.9"},
                        {"downloads", Json::object()},
                        {"libraries", {{{"name", "org.lwjgl.lwjgl:lwjgl_util:1.0"}}, lwjgl}}};
        m_service.serve("/mc/1.8.9-details.json", details.dump());
    }
    void serve_profile(const std::string& path) {
        // The jvm list mixes a plain string with an object, so the installer meets both forms.
        m_service.serve(path, R"({"id": "fabric-loader-0.16.5-1.8.9", "inheritsFrom": "1.8.9",
            "mainClass": "net.fabricmc.loader.impl.launch.knot.KnotClient",
            "arguments": {"game": [], "jvm": ["-Dloader=yes", {"rules": []}]},
            "libraries": [{"name": "net.fabricmc:fabric-loader:0.16.5", "url": "https://f.test/"}]})");
    }
    void serve_library_upgrades(const std::string& path, std::string body) {
        m_service.serve(path, std::move(body));
    }

    InstallInputs inputs() const {
        InstallInputs in;
        // Both URLs must name paths that serve_defaults() fills. They are built on each call from
        // the address of the running service.
        in.game_version = {"1.8.9",
                           "release",
                           m_service.base_url() + "/mc/1.8.9.json",
                           {},
                           m_service.base_url() + "/mc/1.8.9-details.json"};
        in.intermediary_version = {"1.8.9", true, "net.pellaromc:verdane-intermediary:1.8.9"};
        in.loader = net::LoaderType::fabric;
        in.loader_version = {"0.16.5", true, "net.fabricmc:fabric-loader:0.16.5", ".", 5};
        return in;
    }

    Status install(GenerateZip zip, const InstallInputs& in, IncludePlix plix = IncludePlix::yes,
                   CopyProfilePath copy = CopyProfilePath::no) {
        // Nothing is received until the installer has returned, so the channel must be able to
        // hold all updates of a run without blocking.
        auto [sender, receiver] = util::make_channel<ProgressUpdate>();
        auto status = prism_pack::install(sender, in, output_dir(), copy, zip, plix);
        m_progress.clear();
        // Closing the sender lets the loop below end: recv() comes back empty once the queue is
        // drained.
        sender.close();
        while (auto update = receiver.recv()) {
            m_progress.push_back(std::move(*update));
        }
        // The progress is collected before this check, so m_progress belongs to the last run even
        // if that failed, while m_report then keeps its earlier value.
        if (!status) {
            return std::unexpected(status.error());
        }
        m_report = std::move(*status);
        return {};
    }
    Status install(GenerateZip zip) { return install(zip, inputs()); }
    // What the last install that succeeded reported.
    actions::InstallReport m_report;

    fs::path output_dir() const { return m_output_dir; }
    // The default name follows from inputs() and the stable generation; a test that changes the
    // loader, the game version or the generation has to pass its own.
    fs::path folder(std::string_view name = "Pellaro Gen2 Fabric 1.8.9") const {
        return output_dir() / name;
    }
    fs::path zip_path() const { return output_dir() / "Pellaro Gen2 Fabric 1.8.9.zip"; }

    static std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
        // The map iterates in key order, so the names come out sorted and can be compared with a
        // sorted list.
        std::vector<std::string> names;
        for (const auto& [name, contents] : files) {
            names.push_back(name);
        }
        return names;
    }

    static inline std::unique_ptr<pellaro::testing::FixtureService> s_service;
    // GoogleTest builds the test object after SetUpTestSuite(), so s_service is already set when
    // this reference is bound.
    pellaro::testing::FixtureService& m_service = *s_service;
    pellaro::testing::TempDir m_temp;
    // Members are initialised in the order of declaration, so m_temp has to stay above this line.
    fs::path m_output_dir = m_temp / "instances" / "new";
    std::vector<ProgressUpdate> m_progress;
    net::Endpoints m_saved_endpoints;
};

}  // namespace pellaro::actions::prism_pack::install_test

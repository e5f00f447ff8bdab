/*
 * Points the program's endpoints at a local fixture service while one test runs, and builds the
 * JSON version lists that the service hands out. SetUp saves the current endpoints before it
 * overrides them and TearDown puts them back, so the override does not reach the next test. The
 * serve functions turn their arguments into a JSON array in the given order and register its text
 * under a path, so a test calls them before the code that fetches. Parsed options can also be
 * built directly, without a command line.
 */
#pragma once
// A fixture service with the program pointed at it, and verbs that serve small metadata
// documents for version-selection and listing cases.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "net/endpoints.hpp"
#include "support/fixture_service.hpp"
#include "ui/cli/matches.hpp"

namespace pellaro::cli::test {

class MetadataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Saved before the override, because afterwards endpoints() would no longer give the value
        // to restore.
        m_saved = net::endpoints();
        net::testing::override_endpoints(m_service.endpoints());
    }
    void TearDown() override { net::testing::override_endpoints(m_saved); }

    // "/mc-versions/[genN/]version_manifest.json" with (id, type) entries in this order.
    void serve_manifest(const std::vector<std::pair<std::string, std::string>>& versions,
                        const std::string& gen_dir = "") {
        // Made an array explicitly, so that an empty version list is served as [] and not as null.
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [id, type] : versions) {
            // Both timestamps are the same for each entry, so only the position in the array tells
            // which version comes first.
            list.push_back(
                {{"id", id},
                 {"type", type},
                 {"url", m_service.vendor_url() + "/v1/packages/" + id + ".json"},
                 {"time", "2019-07-19T09:25:47+00:00"},
                 {"releaseTime", "2019-07-19T09:25:47+00:00"},
                 {"details", m_service.base_url() + "/mc-versions/details/" + id + ".json"}});
        }
        // None of these names a served version, unless a test lists the id "x" itself.
        nlohmann::json latest = {{"release", "x"},       {"snapshot", "x"}, {"pending", "x"},
                                 {"old_alpha", "x"},     {"old_beta", "x"}, {"alpha_server", "x"},
                                 {"classic_server", "x"}};
        // gen_dir is pasted in as it is and must bring its own trailing slash: "gen2/" gives
        // /mc-versions/gen2/version_manifest.json.
        m_service.serve("/mc-versions/" + gen_dir + "version_manifest.json",
                        nlohmann::json{{"latest", latest}, {"versions", list}}.dump());
    }

    // "/v3/versions/[genN/]intermediary" with these versions; `maven_tag` marks the maven name.
    void serve_intermediary(const std::vector<std::string>& versions,
                            const std::string& gen_dir = "", const std::string& maven_tag = "") {
        nlohmann::json list = nlohmann::json::array();
        for (const std::string& version : versions) {
            // The tag goes into the maven name only: version 1.8.9 with tag "-x" ends in
            // ":1.8.9-x", while "version" stays 1.8.9.
            list.push_back({{"maven", "net.pellaromc:verdane-intermediary:" + version + maven_tag},
                            {"version", version},
                            {"stable", true}});
        }
        m_service.serve("/v3/versions/" + gen_dir + "intermediary", list.dump());
    }

    // "/v3/versions/<segment>" ("fabric-loader", "quilt-loader") with these versions.
    void serve_loaders(const std::string& segment, const std::vector<std::string>& versions) {
        nlohmann::json list = nlohmann::json::array();
        // Counts down, so the first version listed has the highest build: three versions get 3, 2
        // and 1.
        int build = static_cast<int>(versions.size());
        for (const std::string& version : versions) {
            // A hyphen makes a version unstable: 0.17.0-beta.1 is served with stable false, 0.16.0
            // with true.
            list.push_back({{"separator", "."},
                            {"build", build--},
                            {"maven", "net.fabricmc:fabric-loader:" + version},
                            {"version", version},
                            {"stable", version.find('-') == std::string::npos}});
        }
        m_service.serve("/v3/versions/" + segment, list.dump());
    }

    // Matches of one command with these option values and flags.
    static Matches command(std::map<std::string, std::string, std::less<>> values,
                           std::set<std::string, std::less<>> flags = {}) {
        // No default is filled in here: an option the caller leaves out is absent from values.
        Matches matches;
        matches.values = std::move(values);
        matches.flags = std::move(flags);
        return matches;
    }

    // Lives until after TearDown, so the endpoints are restored before the service goes away.
    testing::FixtureService m_service;

  private:
    net::Endpoints m_saved;
};

}  // namespace pellaro::cli::test

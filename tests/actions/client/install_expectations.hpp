#pragma once
// The files a client installation must write from the fixture data set (Fabric Loader 0.16.5 for
// 1.8.9, generation 2), spelled out byte for byte, for the installer's tests and the end-to-end
// command-line tests.

#include <nlohmann/json.hpp>
#include <string>

#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::testing::client {

inline constexpr std::string_view k_profile_id = "fabric-loader-0.16.5-1.8.9";
inline constexpr std::string_view k_vanilla_name = "1.8.9-gen2";

// The extra libraries the metadata service lists for 1.8.9, as appended to the profile.
inline std::string extra_libraries(const std::string& base) {
    return R"({"name":"org.ow2.asm:asm:9.6","url":")" + base +
           R"(/releases/"},{"name":"com.google.guava:guava:33.0.0-jre","url":")" + base +
           R"(/releases/"},{"name":"com.google.code.gson:gson:2.10.1","url":")" + base +
           R"(/releases/"})";
}

// versions/<profile id>/<profile id>.json; `agent` is the -javaagent argument or empty.
inline std::string expected_profile_text(const std::string& base, const std::string& agent) {
    // A JSON string: a Windows path's backslashes are escaped.
    const std::string jvm = agent.empty() ? "" : nlohmann::json(agent).dump() + ",";
    const std::string releases = base + "/releases/";
    return R"({"id":"fabric-loader-0.16.5-1.8.9","inheritsFrom":"1.8.9-gen2",)"
           R"("releaseTime":"2024-09-04T15:21:35+00:00","time":"2024-09-04T15:21:35+00:00",)"
           R"("type":"release","mainClass":"net.fabricmc.loader.impl.launch.knot.KnotClient",)"
           R"("arguments":{"game":[],"jvm":[)" +
           jvm +
           R"("-DFabricMcEmu= net.minecraft.client.main.Main "]},"libraries":[)"
           R"({"name":"net.fabricmc:sponge-mixin:0.15.3+mixin.0.8.7","url":")" +
           releases +
           R"(","sha1":"0f94969fb8fc5baf7cdf301e4215fa354e6ef197","size":313},)"
           R"({"name":"org.ow2.asm:asm:9.7.1","url":")" +
           releases +
           R"(","sha1":"73289348dffff5a74e22b6829b5fbdb0e3183060","size":294},)"
           R"({"name":"org.ow2.asm:asm-tree:9.7.1","url":")" +
           releases +
           R"(","sha1":"c9ccafb4e2a8ef0cd1e9f4ac53940e820bd59583","size":299},)"
           R"({"name":"net.pellaromc:verdane-intermediary:1.8.9","url":")" +
           releases + R"("},{"name":"net.fabricmc:fabric-loader:0.16.5","url":")" + releases +
           R"("},)" + extra_libraries(base) + "]}";
}

// versions/<vanilla name>/<vanilla name>.json: the vendor's launch JSON, compact, "id" renamed.
inline std::string expected_vanilla_text(const FixtureService& service, const std::string& version,
                                         const std::string& name) {
    const std::string raw = read_file(FixtureService::default_data_root() /
                                      "http/vendor/v1/packages" / (version + ".json"));
    auto json =
        nlohmann::ordered_json::parse(substitute(raw, service.base_url(), service.vendor_url()));
    json["id"] = name;
    return json.dump();
}

// The fixture's Plix jar.
inline std::string plix_jar() {
    return read_file(FixtureService::default_data_root() /
                     "http/releases/net/pellaromc/plix/1.2.0/plix-1.2.0.jar");
}

}  // namespace pellaro::testing::client

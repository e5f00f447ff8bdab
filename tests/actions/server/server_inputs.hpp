/*
 * Fills an InstallInputs with fixed version strings, so tests can compare against literal text.
 * Only the URL hosts come from the running fixture service, and the caller picks the loader and
 * the generation.
 */
#pragma once
// Test helper: install inputs for game version 1.8.9 as the fixture data set serves it.

#include <cstdint>
#include <string>

#include "actions/install_inputs.hpp"
#include "support/fixture_service.hpp"

namespace pellaro::actions::server {

inline InstallInputs inputs_for(const testing::FixtureService& service, net::LoaderType loader,
                                std::uint32_t generation) {
    InstallInputs inputs;
    inputs.game_version.id = "1.8.9";
    inputs.game_version.type = "release";
    inputs.game_version.url = service.vendor_url() + "/v1/packages/1.8.9.json";
    inputs.game_version.details = service.base_url() + "/mc-versions/details/1.8.9.json";
    inputs.intermediary_version = {"1.8.9", true, "net.pellaromc:verdane-intermediary:1.8.9"};
    inputs.loader = loader;
    // Every loader other than fabric lands in the second branch, so a further LoaderType passed
    // here would get the Quilt 0.29.1 entry.
    inputs.loader_version =
        loader == net::LoaderType::fabric
            ? net::LoaderVersion{"0.16.5", true, "net.fabricmc:fabric-loader:0.16.5", ".", 6}
            : net::LoaderVersion{"0.29.1", true, "org.quiltmc:quilt-loader:0.29.1", ".", 12};
    inputs.generation = generation;
    return inputs;
}

}  // namespace pellaro::actions::server

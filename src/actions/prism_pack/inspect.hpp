#pragma once
// What this program made as a MultiMC/Prism instance, told from the instance's contents: its
// intermediary patch names the project's intermediary library and its component list a loader.
// The instance's name decides nothing (users rename instances). Reads files only and changes
// nothing; links are not followed. Synchronous; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "net/meta.hpp"

namespace pellaro::actions::prism_pack {

struct InstanceInstall {
    std::filesystem::path folder;
    std::string name;                  // "name" of instance.cfg; empty when it has none
    std::string game_version;          // the "net.minecraft" component's version
    std::string intermediary_version;  // the version of the project's intermediary library
    net::LoaderType loader = net::LoaderType::fabric;
    std::string loader_version;
    // From the name the install gave it ("Pellaro Gen2 Fabric 1.8.9"), while it still has it:
    // an instance records its generation nowhere else.
    std::optional<std::uint32_t> generation;
    std::optional<std::string> plix_version;  // the Plix component's, when it has one
};

// Whether `folder` is an instance folder of any kind: it has an "mmc-pack.json".
bool is_instance_folder(const std::filesystem::path& folder);

// The instance in `folder` when this program made it.
std::optional<InstanceInstall> inspect(const std::filesystem::path& folder);

// The instances this program made among the folders directly in `dir` (an instances folder, or
// the folder "mmc" wrote into), by folder name.
std::vector<InstanceInstall> inspect_children(const std::filesystem::path& dir);

}  // namespace pellaro::actions::prism_pack

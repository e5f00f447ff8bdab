#pragma once
// What every installer is given: the resolved versions and the user's choices.

#include <filesystem>
#include <string>
#include <string_view>

#include "net/manifest.hpp"
#include "net/meta.hpp"

namespace pellaro::actions {

// Resolved once per run by the front end, before any file is touched.
struct InstallInputs {
    net::MinecraftVersion game_version;
    net::IntermediaryVersion intermediary_version;
    net::LoaderType loader = net::LoaderType::fabric;
    net::LoaderVersion loader_version;
    net::Generation generation;  // as the user gave it; absent stays absent
};

// The catalogue message `key` with the install's "version", "loader", "loader_version" and
// "destination" (`dir`) filled in: how each installer announces where it starts or what it did.
std::string install_message(std::string_view key, const InstallInputs& inputs,
                            const std::filesystem::path& dir);

enum class InstallationResult { installed, nothing_installed };

enum class IncludePlix { no, yes };
enum class GenerateProfile { no, yes };
enum class GenerateZip { no, yes };
enum class CopyProfilePath { no, yes };
enum class DownloadMinecraft { no, yes };

}  // namespace pellaro::actions

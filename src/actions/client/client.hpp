#pragma once
// Installation into the official launcher's data directory: the vanilla and loader version
// folders (with the Plix agent) and, on request, the launcher profile entry.
// Runs on the install task's thread.

#include <filesystem>
#include <string_view>

#include "actions/client/profiles.hpp"
#include "actions/install_inputs.hpp"
#include "actions/install_report.hpp"
#include "errors.hpp"
#include "progress.hpp"

namespace pellaro::actions::client {

// The Plix agent's file in the loader's version folder, which the profile's -javaagent names.
inline constexpr std::string_view k_agent_file = "plix.jar";

// What an install does with a vanilla version folder that is there: `replace` removes it first
// (with whatever the launcher put in it), `keep` writes the profile over its file in one step and
// leaves the rest, so that a failure later still leaves a vanilla profile for the versions that
// inherit from it.
enum class VanillaFolder { replace, keep };

// `settings` as the install writes them: the name checked (check_profile_name()), the game folder
// made absolute against the current directory (and lexically normal) and checked: an existing
// folder, or a missing one whose nearest existing parent is a folder, with a name that UTF-8 can
// hold. Fails with a catalogue message, or the system's error; touches nothing. Either setting
// without GenerateProfile::yes fails too: there is no entry to carry it.
Result<ProfileSettings> resolve_profile_settings(GenerateProfile generate_profile,
                                                 const ProfileSettings& settings);

// `dir` is the launcher data directory as the user typed it. `settings` name the launcher profile
// and its game folder (resolve_profile_settings(), before anything else); a game folder that is
// missing is made, with ownership as util::make_directories() gives it, once every check has
// passed and before the old version folders are removed. Answers what was written, relative to
// the launcher folder: the two version folders with their files and, with a profile, the
// registry (not its lock file, which stays beside it).
Result<InstallReport> install(const ProgressSender& progress, const InstallInputs& inputs,
                              const std::filesystem::path& dir, GenerateProfile generate_profile,
                              IncludePlix include_plix, const ProfileSettings& settings = {},
                              VanillaFolder vanilla_folder = VanillaFolder::replace);

}  // namespace pellaro::actions::client

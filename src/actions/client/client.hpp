#pragma once
// Installation into the official launcher's data directory: the vanilla and loader version
// folders (with the Plix agent) and, on request, the launcher profile entry.
// Runs on the install task's thread.

#include <filesystem>

#include "actions/install_inputs.hpp"
#include "actions/install_report.hpp"
#include "errors.hpp"
#include "progress.hpp"

namespace pellaro::actions::client {

// `dir` is the launcher data directory as the user typed it. Answers what was written, relative
// to the launcher folder: the two version folders with their files and, with a profile, the
// registry (not its lock file, which stays beside it).
Result<InstallReport> install(const ProgressSender& progress, const InstallInputs& inputs,
                              const std::filesystem::path& dir, GenerateProfile generate_profile,
                              IncludePlix include_plix);

}  // namespace pellaro::actions::client

#pragma once
// MultiMC/Prism Launcher instances, written as a zip archive or as a folder.
// Runs on the install task's thread.

#include <filesystem>

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "progress.hpp"

namespace pellaro::actions::prism_pack {

// `dir` is the output directory as the user typed it.
Status install(const ProgressSender& progress, const InstallInputs& inputs,
               const std::filesystem::path& dir, CopyProfilePath copy_profile_path,
               GenerateZip generate_zip, IncludePlix include_plix);

}  // namespace pellaro::actions::prism_pack

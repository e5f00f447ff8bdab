#pragma once
// MultiMC/Prism Launcher instances, written as a zip archive or as a folder.
// Runs on the install task's thread.

#include <filesystem>

#include "actions/install_inputs.hpp"
#include "actions/install_report.hpp"
#include "errors.hpp"
#include "progress.hpp"

namespace pellaro::actions::prism_pack {

// Writes the instance "Pellaro Gen<N> <Loader> <game version>" into `dir` (as the user typed
// it; created when missing): a zip archive that takes the place of an earlier one of that name in
// one step, with its owner and permission bits, or a folder, which must not exist yet
// ("mmc.error.instance_already_exists", the existing one untouched). Either is built beside its
// name and appears there whole or not at all: a failure leaves the earlier zip, and no folder.
// Every query and check runs before the first instance file is written; among them, a name too
// long for a file once the temporary suffix is added fails, and a library
// upgrade whose uid (ignoring ASCII case) is another component's or patch's (LWJGL, the game, the
// intermediary, the loader, Plix when included, an earlier upgrade) fails, naming it.
// With copy_profile_path, the instance's path goes to the clipboard once all files are complete;
// a clipboard failure ("mmc.error.failed_to_copy_path") leaves a complete instance.
// Answers what was written, relative to the output directory: the zip, or the folder and every
// file and folder in it.
Result<InstallReport> install(const ProgressSender& progress, const InstallInputs& inputs,
                              const std::filesystem::path& dir, CopyProfilePath copy_profile_path,
                              GenerateZip generate_zip, IncludePlix include_plix);

// Brings the instance folder `folder` that install() wrote (with GenerateZip::no) to the
// versions of `inputs`: its patches and "mmc-pack.json" are each written beside their names and
// renamed over them, the component list last; instance.cfg, the icon and the game folder inside
// stay. Every query and check runs before the first write, as for install(). Answers what was
// written, relative to the instance folder.
Result<InstallReport> update(const ProgressSender& progress, const InstallInputs& inputs,
                             const std::filesystem::path& folder, IncludePlix include_plix);

}  // namespace pellaro::actions::prism_pack

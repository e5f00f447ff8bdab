#pragma once
// The install task's body: picks the install subcommand, resolves the shared inputs before
// anything is written, and runs one installer. Runs on the install task's worker thread.

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "progress.hpp"
#include "ui/cli/matches.hpp"

namespace pellaro::cli {

// Runs the first install subcommand present in `matches` ("client", then "server", then "mmc");
// nothing_installed at once when there is none. Every failure is returned unchanged; resolution
// failures come before any file is touched. The installers send their own progress.
Result<actions::InstallationResult> do_install(const Matches& matches,
                                               const ProgressSender& progress);

}  // namespace pellaro::cli

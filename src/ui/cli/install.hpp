#pragma once
// The install task's body on the command line: the install request that the matches ask for,
// carried out by the front ends' shared do_install. Runs on the install task's worker thread.

#include <optional>

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "progress.hpp"
#include "ui/cli/matches.hpp"
#include "ui/install_request.hpp"

namespace pellaro::cli {

// The request of the first install subcommand present in `matches` ("client", then "server",
// then "mmc"), read from its options; nothing when there is none. Makes no request. Fails, naming
// the option, only on matches that the parser would not have made.
Result<std::optional<ui::InstallRequest>> install_request(const Matches& matches);

// Runs the install that `matches` ask for; nothing_installed at once when there is none. Every
// failure is returned unchanged; resolution failures come before any file is touched. The
// installers send their own progress.
Result<actions::InstallationResult> do_install(const Matches& matches,
                                               const ProgressSender& progress);

// do_install() with the installer's report; nothing_installed without one when `matches` ask
// for no install.
Result<ui::InstallOutcome> install_with_report(const Matches& matches,
                                               const ProgressSender& progress);

}  // namespace pellaro::cli

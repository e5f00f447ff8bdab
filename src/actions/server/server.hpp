#pragma once
// Dedicated server: the plain install and the install-then-run form.
// Runs on the install task's thread; a started server is watched by background work
// (util/background.hpp) that the program waits for before it exits.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "actions/install_inputs.hpp"
#include "actions/install_report.hpp"
#include "errors.hpp"
#include "progress.hpp"

namespace pellaro::actions::server {

// Installs into `dir` (as typed) and reports "server.info.installed" at 1.0. Answers what was
// written (install_path()) and the command that install_and_run() without "java" and "args"
// would start.
Result<InstallReport> install(const ProgressSender& progress, const InstallInputs& inputs,
                              const std::filesystem::path& dir,
                              DownloadMinecraft download_minecraft, IncludePlix include_plix);

// Installs (with the server jar) when the launch jar in `dir` is missing, unreadable or built for
// another game version, then starts `java` (or "java" from PATH) with `arguments`, "-jar", the
// canonical launch jar and "nogui", in `dir` as typed, sharing this terminal. Returns once the
// server has started: util::join_background() waits for it and answers its exit status. While it
// runs, Ctrl-C is left to the server and SIGTERM is passed on to it (server_process.hpp).
// Answers whether an installation took place.
Result<InstallationResult> install_and_run(
    const ProgressSender& progress, const InstallInputs& inputs, const std::filesystem::path& dir,
    IncludePlix include_plix, const std::optional<std::filesystem::path>& java,
    const std::optional<std::vector<std::string>>& arguments);

// The "args" option's text cut at every single space (empty pieces kept).
std::vector<std::string> split_server_args(std::string_view text);

}  // namespace pellaro::actions::server

#pragma once
// Installs a dedicated server into a directory: the loader's libraries in maven layout, the Plix
// agent, the launch jar and, on request, the vanilla server.jar.
// Threading: runs on the calling (install task) thread; library downloads run on threads of
// their own, all started before the first result is taken, and are cancelled when the install
// ends early.

#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "actions/install_inputs.hpp"
#include "actions/install_report.hpp"
#include "actions/server/checksum.hpp"
#include "errors.hpp"
#include "progress.hpp"

namespace pellaro::actions::server {

// Installs into `dir` (created when missing, then made canonical; messages show it as typed),
// sending progress from 0.1 to 0.9. Removes the loader caches ".fabric" and ".quilt" first.
// Fails with the first error met; files already written stay. A library path or Plix jar path
// that would leave the libraries directory, or a library's "sha1" or "size" of the wrong type,
// fails before its download starts. Answers what was written, relative to the server folder:
// the libraries and the Plix jar in the order their downloads ended, the launch jar, server.jar.
Result<InstallReport> install_path(const ProgressSender& progress, const InstallInputs& inputs,
                                   const std::filesystem::path& dir,
                                   DownloadMinecraft download_minecraft, IncludePlix include_plix);

// Downloads the library `name` (a maven coordinate) from `url` + its artifact path to
// `libraries_dir` / its artifact path, checks it against `record` and returns the path written.
// Fails without a request when the artifact path is not a safe relative path; deletes a file that
// does not match its record.
Result<std::filesystem::path> download_library(const std::filesystem::path& libraries_dir,
                                               std::string_view name, std::string_view url,
                                               const FileRecord& record = {},
                                               std::stop_token stop = {});

}  // namespace pellaro::actions::server

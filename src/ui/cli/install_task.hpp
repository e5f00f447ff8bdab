#pragma once
// Runs the install task on a worker thread while the calling (front-end) thread shows its
// progress. The front end blocks on the channel between updates; it never spins.

#include <functional>

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "progress.hpp"
#include "ui/cli/progress_bar.hpp"

namespace pellaro::cli {

using InstallTask = std::function<Result<actions::InstallationResult>(const ProgressSender&)>;

// Starts `task` on a new thread with the sending end of a fresh progress channel, shows every
// update on `bar` until the task has returned and every update it sent is shown, clears the bar
// and answers the task's result.
Result<actions::InstallationResult> run_with_progress(InstallTask task, ProgressBar& bar);

// Prints each update above `bar` and moves it, in arrival order, until the channel is closed
// and empty.
void show_progress(ProgressReceiver& updates, ProgressBar& bar);

}  // namespace pellaro::cli

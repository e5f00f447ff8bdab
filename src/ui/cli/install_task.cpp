#include "ui/cli/install_task.hpp"

#include <cstdio>
#include <optional>
#include <thread>

#include "util/utf8.hpp"

namespace pellaro::cli {

void show_progress(ProgressReceiver& updates, ProgressBar& bar) {
    while (auto update = updates.recv()) {
        // Position first: the bar drawn under the new line then already shows it (position
        // draws alone are rate-limited, and the last one before the end would be lost).
        bar.set_position(position_for(update->fraction));
        // Texts carry remote names and versions: escaped, they stay one line each.
        const std::string line = util::printable(update->text);
        if (!bar.visible() && update->shown == Shown::always) {
            // A script or a scheduled job must not wait in silence.
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
        }
        bar.println(line);
    }
}

Result<actions::InstallationResult> run_with_progress(InstallTask task, ProgressBar& bar) {
    auto [sender, receiver] = util::make_channel<ProgressUpdate>();
    std::optional<Result<actions::InstallationResult>> outcome;
    std::thread worker([&outcome, task = std::move(task), sender = std::move(sender)] {
        outcome.emplace(task(sender));
        // Closed explicitly: installers may keep copies of the sender in work that outlives
        // them (a running server), and the front end must not wait for those.
        sender.close();
    });
    show_progress(receiver, bar);
    bar.finish_and_clear();
    worker.join();
    return std::move(*outcome);
}

}  // namespace pellaro::cli

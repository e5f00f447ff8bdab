#include "ui/cli/install_task.hpp"

#include <optional>
#include <thread>

namespace pellaro::cli {

void show_progress(ProgressReceiver& updates, ProgressBar& bar) {
    while (auto update = updates.recv()) {
        bar.println(update->text);
        bar.set_position(position_for(update->fraction));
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

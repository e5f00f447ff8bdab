/*
 * Runs each of the window's jobs on a detached thread and reports through `notify`. Loading,
 * looking and removal notify once, with their result; install and update go through
 * start_with_progress(), which adds a relay thread for the updates in between. Arguments are moved
 * or copied into the thread's closure, because the start function returns while the job still
 * runs.
 */
#include "ui/gui/background.hpp"

#include <thread>

#include "net/bundle.hpp"
#include "util/utf8.hpp"

namespace pellaro::gui {
namespace {

// Runs `work` with a progress channel of its own on a detached thread: notifies every update
// it sends, then its result.
template <typename Work>
void start_with_progress(Work work, Notify notify) {
    std::thread([work = std::move(work), notify = std::move(notify)] {
        auto channel = util::make_channel<ProgressUpdate>();
        ProgressSender& sender = channel.first;
        ProgressReceiver& receiver = channel.second;
        // The relay blocks on the channel: the window hears of each update as it is sent.
        std::thread relay([&receiver, &notify] {
            // Ends when recv() yields nothing, which is why the channel has to be closed before
            // the join below.
            while (auto update = receiver.recv()) {
                notify(std::move(*update));
            }
        });
        auto result = work(sender);
        // Closed explicitly: work the job started may keep a copy of the sender.
        sender.close();
        // Joined before the result is notified, so that the last update cannot arrive after the
        // end; the relay also holds references to this thread's locals.
        relay.join();
        notify(std::move(result));
    }).detach();
}

FolderLook look_at(std::string dir, std::uint64_t ticket) {
    FolderLook look;
    look.ticket = ticket;
    // Built before `dir` is moved from on the next line.
    const auto path = util::path_from_utf8(dir);
    look.dir = std::move(dir);
    if (auto status = ui::folder_status(path)) {
        look.status = std::move(*status);
    }
    // Confirmed::no only asks what would go. The server jar choice is the one start_removal()
    // uses, so the question and the removal cover the same things. An error here or above just
    // leaves that field absent.
    if (auto removal =
            ui::remove_installs(path, actions::server::RemoveServerJar::no, ui::Confirmed::no)) {
        look.removal = std::move(*removal);
    }
    return look;
}

Result<Offer> load_from(net::Generation generation, const std::string& bundle) {
    // The source is set for the whole process, so an empty bundle must switch back to the network
    // explicitly: an earlier load may have chosen a bundle.
    if (bundle.empty()) {
        net::use_network();
    } else {
        TRY(net::replay_bundle(util::path_from_utf8(bundle)));
    }
    return load_offer(generation);
}

}  // namespace

void start_loading(net::Generation generation, std::string bundle, Notify notify) {
    std::thread([generation, bundle = std::move(bundle), notify = std::move(notify)] {
        notify(load_from(generation, bundle));
    }).detach();
}

void start_looking(std::string dir, std::uint64_t ticket, Notify notify) {
    // Mutable, so that the closure's own copy of `dir` can be moved into the look.
    std::thread([dir = std::move(dir), ticket, notify = std::move(notify)]() mutable {
        notify(look_at(std::move(dir), ticket));
    }).detach();
}

void start_install(ui::InstallRequest request, Notify notify) {
    start_with_progress(
        [request = std::move(request)](const ProgressSender& progress) {
            return ui::do_install(request, progress);
        },
        std::move(notify));
}

void start_update(std::string dir, Notify notify) {
    start_with_progress(
        [dir = std::move(dir)](const ProgressSender& progress) {
            return ui::update_folder(util::path_from_utf8(dir), std::nullopt, progress);
        },
        std::move(notify));
}

void start_removal(std::string dir, Notify notify) {
    std::thread([dir = std::move(dir), notify = std::move(notify)] {
        notify(ui::remove_installs(util::path_from_utf8(dir), actions::server::RemoveServerJar::no,
                                   ui::Confirmed::yes));
    }).detach();
}

}  // namespace pellaro::gui

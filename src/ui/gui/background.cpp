#include "ui/gui/background.hpp"

#include <thread>

namespace pellaro::gui {

void start_loading(net::Generation generation, Notify notify) {
    std::thread([generation, notify = std::move(notify)] {
        notify(load_offer(generation));
    }).detach();
}

void start_install(ui::InstallRequest request, Notify notify) {
    std::thread([request = std::move(request), notify = std::move(notify)] {
        auto channel = util::make_channel<ProgressUpdate>();
        ProgressSender& sender = channel.first;
        ProgressReceiver& receiver = channel.second;
        // The relay blocks on the channel: the window hears of each update as it is sent.
        std::thread relay([&receiver, &notify] {
            while (auto update = receiver.recv()) {
                notify(std::move(*update));
            }
        });
        auto result = ui::do_install(request, sender);
        // Closed explicitly: work the installer started may keep a copy of the sender.
        sender.close();
        relay.join();
        notify(std::move(result));
    }).detach();
}

}  // namespace pellaro::gui

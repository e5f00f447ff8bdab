#pragma once
// One progress message from an installer to the front end, and the sending end the installers
// hold. Sending never blocks and never fails an installation.

#include <string>

#include "util/channel.hpp"

namespace pellaro {

// Who sees a text: progress texts belong to the bar and go with it where there is none (output
// to a file or a pipe); a notice (the install waits for another) is shown wherever it goes.
enum class Shown { with_the_bar, always };

struct ProgressUpdate {
    float fraction = 0.0F;
    std::string text;
    Shown shown = Shown::with_the_bar;
};

using ProgressSender = util::Sender<ProgressUpdate>;
using ProgressReceiver = util::Receiver<ProgressUpdate>;

inline void send_progress(const ProgressSender& progress, float fraction, std::string text) {
    progress.send(ProgressUpdate{fraction, std::move(text)});
}

inline void send_notice(const ProgressSender& progress, float fraction, std::string text) {
    progress.send(ProgressUpdate{fraction, std::move(text), Shown::always});
}

}  // namespace pellaro

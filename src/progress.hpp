#pragma once
// One progress message from an installer to the front end, and the sending end the installers
// hold. Sending never blocks and never fails an installation.

#include <string>

#include "util/channel.hpp"

namespace pellaro {

struct ProgressUpdate {
    float fraction = 0.0F;
    std::string text;
};

using ProgressSender = util::Sender<ProgressUpdate>;
using ProgressReceiver = util::Receiver<ProgressUpdate>;

inline void send_progress(const ProgressSender& progress, float fraction, std::string text) {
    progress.send(ProgressUpdate{fraction, std::move(text)});
}

}  // namespace pellaro

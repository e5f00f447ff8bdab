#pragma once
// The window's work away from its thread: loading the offer and running an install, each on a
// thread of its own. What they produce is handed to `notify` on those threads, in order (every
// progress update of an install before its end); the view posts it to its window from there.
// Nothing here touches a window.

#include <functional>
#include <variant>

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "progress.hpp"
#include "ui/gui/offer.hpp"
#include "ui/install_request.hpp"

namespace pellaro::gui {

using WorkEvent = std::variant<Result<Offer>, ProgressUpdate, Result<actions::InstallationResult>>;
using Notify = std::function<void(WorkEvent)>;

// Loads the offer of `generation`, then notifies its result.
void start_loading(net::Generation generation, Notify notify);

// Runs do_install(request) with a progress channel of its own; notifies every update, then the
// result. The threads are detached: a process that ends during an install ends it there.
void start_install(ui::InstallRequest request, Notify notify);

}  // namespace pellaro::gui

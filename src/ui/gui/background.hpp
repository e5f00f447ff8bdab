#pragma once
// The window's work away from its thread: loading the offer, looking at what a folder holds,
// and running an install, an update or a removal, each on a thread of its own. What they produce
// is handed to `notify` on those threads, in order (every progress update of a job before its
// end); the view posts it to its window from there. Nothing here touches a window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "actions/install_inputs.hpp"
#include "errors.hpp"
#include "progress.hpp"
#include "ui/gui/offer.hpp"
#include "ui/install_request.hpp"
#include "ui/remove.hpp"
#include "ui/status.hpp"
#include "ui/update.hpp"

namespace pellaro::gui {

// What a folder holds of this program: what is installed there and what a removal would take.
// Both are absent when the folder cannot be read (it may not exist yet).
struct FolderLook {
    std::string dir;           // the folder looked at, as the form holds it
    std::uint64_t ticket = 0;  // as start_looking() was given it
    std::optional<ui::FolderStatus> status;
    std::optional<ui::FolderRemoval> removal;
};

using WorkEvent = std::variant<Result<Offer>, ProgressUpdate, Result<actions::InstallationResult>,
                               FolderLook, Result<ui::FolderUpdate>, Result<ui::FolderRemoval>>;
using Notify = std::function<void(WorkEvent)>;

// Loads the offer of `generation`, from the bundle file `bundle` (UTF-8; from then on every
// answer of the process comes from it) or, when it is empty, from the services; then notifies
// the result.
void start_loading(net::Generation generation, std::string bundle, Notify notify);

// Reads the folder `dir` (UTF-8) and asks the service about updates, as the status command does;
// then notifies the FolderLook.
void start_looking(std::string dir, std::uint64_t ticket, Notify notify);

// Runs do_install(request) with a progress channel of its own; notifies every update, then the
// result. The threads are detached: a process that ends during an install ends it there.
void start_install(ui::InstallRequest request, Notify notify);

// Brings every install in `dir` (UTF-8) up to date with the newest loader, as the update command
// does without a chosen version; notifies every progress update, then the result.
void start_update(std::string dir, Notify notify);

// Removes what this program installed in `dir` (UTF-8), never the server's own jar; then notifies
// what was removed.
void start_removal(std::string dir, Notify notify);

}  // namespace pellaro::gui

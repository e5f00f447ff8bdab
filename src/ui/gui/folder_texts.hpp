#pragma once
// What the window says of a folder's installs, translated: the lines beside "Installed here",
// the question asked before a removal, and the closing text of an update. Platform-free.

#include <string>

#include "ui/gui/background.hpp"
#include "ui/remove.hpp"
#include "ui/update.hpp"

namespace pellaro::gui {

// The installs that `look` found, one line each with what an update would do (the first few,
// then how many more), or that there are none.
std::string installed_text(const FolderLook& look);

// Asks whether to remove what `removal` lists, naming each launcher profile and version folder
// and the server's files, and what stays.
std::string removal_question(const ui::FolderRemoval& removal);

// What `update` changed, or that there was nothing to do.
std::string updated_text(const ui::FolderUpdate& update);

}  // namespace pellaro::gui

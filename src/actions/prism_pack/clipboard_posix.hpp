#pragma once
// Which programs put a text on the clipboard on a Unix system, given the system's flavour.
// Pure; safe from any thread.

#include <string>
#include <vector>

#include "util/posix_flavour.hpp"

namespace pellaro::actions::prism_pack {

// The command lines to try in this order, each taking the text on its standard input: pbcopy on
// macOS; the Wayland tool, then the X11 ones elsewhere.
std::vector<std::vector<std::string>> clipboard_programs(util::PosixFlavour flavour);

}  // namespace pellaro::actions::prism_pack

#pragma once
// Putting a text on the system clipboard through the platform's clipboard program (wl-copy,
// xclip or xsel on Linux and other Unix systems, pbcopy on macOS, found on the search path; clip
// from the Windows system directory), started without a shell. Blocks the calling thread until the
// program has taken the text; safe from any thread.

#include <string_view>

#include "errors.hpp"

namespace pellaro::actions::prism_pack {

// Hands `text` to the first clipboard program that accepts it. Fails with
// "mmc.error.failed_to_copy_path" when none is installed or every one that is failed.
Status set_clipboard_text(std::string_view text);

}  // namespace pellaro::actions::prism_pack

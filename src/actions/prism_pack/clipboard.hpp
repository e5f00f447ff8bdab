#pragma once
// Putting a text on the system clipboard: on Windows through the clipboard itself, as UTF-16
// text; elsewhere through the platform's clipboard program (wl-copy, xclip or xsel on Linux and
// other Unix systems, pbcopy on macOS, found on the search path), started without a shell.
// Blocks the calling thread until the text is taken; safe from any thread.

#include <string_view>

#include "errors.hpp"

namespace pellaro::actions::prism_pack {

// Puts `text` on the clipboard. Fails with "mmc.error.failed_to_copy_path" when the clipboard
// cannot be opened or set (or, off Windows, when no clipboard program is installed or every one
// that is failed).
Status set_clipboard_text(std::string_view text);

}  // namespace pellaro::actions::prism_pack

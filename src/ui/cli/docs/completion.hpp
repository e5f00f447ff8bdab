#pragma once
// Shell completion scripts for pellaro-installer (bash, zsh, fish), written from the command tree
// (model.hpp). The scripts offer the visible command names, options and accepted values,
// directories for DIR values and files for PATH values; they read only the words already typed,
// never run the program and never reach the network. Pure functions; any thread.

#include <string>

#include "ui/cli/docs/model.hpp"

namespace pellaro::cli::docs {

// For bash-completion: defines _pellaro_installer and registers it for pellaro-installer.
std::string bash_completion(const CommandDoc& top);

// For zsh's completion system (#compdef), as the autoloaded function _pellaro-installer.
std::string zsh_completion(const CommandDoc& top);

// For fish: `complete` rules guarded by a walk over the words typed so far.
std::string fish_completion(const CommandDoc& top);

}  // namespace pellaro::cli::docs

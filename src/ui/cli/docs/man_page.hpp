#pragma once
// The manual page of pellaro-installer, section 1, written from the command tree (model.hpp)
// and the few texts that the tree does not hold (description, exit statuses, environment, files,
// examples). Pure functions; any thread.

#include <string>
#include <vector>

#include "errors.hpp"
#include "ui/cli/docs/model.hpp"

namespace pellaro::cli::docs {

// One example of the manual: the command line and what it does.
struct Example {
    std::vector<std::string> args;  // after the program name
    std::string environment;        // "NAME=value" put before the command, or empty
    std::string what;
};

// The examples that the manual shows, in order; each is a valid command line of the tree.
const std::vector<Example>& examples();

// The page in roff (man macros). Fails when a default of the tree depends on the machine that
// runs the generator (a default directory) and the page has no text for it: the build machine's
// home or working directory must never end up in the manual.
Result<std::string> man_page(const CommandDoc& top);

}  // namespace pellaro::cli::docs

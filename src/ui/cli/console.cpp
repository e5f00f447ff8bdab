#include "ui/cli/console.hpp"

#include <string_view>

#include "util/text.hpp"

namespace pellaro::cli::console {

bool started_from_desktop(const LaunchFacts& facts) {
    // Without a console on both ends nobody can read the help or press Enter: a pipe, a file, a
    // test, or a program started without a window.
    if (!facts.input_is_console || !facts.error_is_console) {
        return false;
    }
    // No parent at all: started from outside the system's own processes, as Wine starts a
    // program from a Unix shell into a console of its own.
    if (!facts.has_parent) {
        return false;
    }
    // A terminal's shell shares its console; a console made for this process alone vanishes
    // with it.
    return util::equals_ignoring_ascii_case(facts.parent_name, "explorer.exe") ||
           facts.console_processes == 1;
}

}  // namespace pellaro::cli::console

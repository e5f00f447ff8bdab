/*
 * Supplies the EISDIR text that os_error() returns for directory_in_the_way.
 */
#include "support/os_errors.hpp"

namespace pellaro::testing {

std::string directory_opened_for_writing() {
    return "Is a directory (os error 21)";
}

}  // namespace pellaro::testing

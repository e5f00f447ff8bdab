/*
 * Supplies the EACCES text that os_error() returns for directory_in_the_way.
 */
#include "support/os_errors.hpp"

namespace pellaro::testing {

std::string directory_opened_for_writing() {
    return "Permission denied (os error 13)";
}

}  // namespace pellaro::testing

/*
 * Turns each error kind into the fixed text the tests expect; only the directory case goes through
 * directory_opened_for_writing().
 */
#include "support/os_errors.hpp"

namespace pellaro::testing {

std::string os_error(OsError error) {
    switch (error) {
        case OsError::not_found:
            return "No such file or directory (os error 2)";
        case OsError::not_a_directory:
            return "Not a directory (os error 20)";
        case OsError::directory_in_the_way:
            return directory_opened_for_writing();
        case OsError::exists:
            return "File exists (os error 17)";
    }
    // Reached only by a value outside the enumerators.
    return {};
}

}  // namespace pellaro::testing

#pragma once
// How the program words a failed system call on this system: the C runtime's text for the errno
// value and the value, as "<text> (os error <n>)". The systems differ (Windows refuses to open a
// directory for writing with EACCES, not EISDIR), so one table per platform (os_errors_posix.cpp,
// os_errors_win32.cpp).

#include <string>

namespace pellaro::testing {

enum class OsError {
    not_found,             // a missing file or parent directory
    not_a_directory,       // a file where a directory is needed
    directory_in_the_way,  // a directory opened for writing as a file
    exists,                // an exclusive create of a name that is taken
};

std::string os_error(OsError error);

}  // namespace pellaro::testing

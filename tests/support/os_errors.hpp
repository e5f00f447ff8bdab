#pragma once
// How the program words a failed system call on this system: the C runtime's text for the errno
// value and the value, as "<text> (os error <n>)". The systems differ only in how they refuse to
// open a directory for writing (EISDIR on POSIX, EACCES on Windows): that one text comes from
// os_errors_posix.cpp or os_errors_win32.cpp.

#include <string>

namespace pellaro::testing {

enum class OsError {
    not_found,             // a missing file or parent directory
    not_a_directory,       // a file where a directory is needed
    directory_in_the_way,  // a directory opened for writing as a file
    exists,                // an exclusive create of a name that is taken
};

std::string os_error(OsError error);

// The text for a directory opened for writing as a file, on this system.
std::string directory_opened_for_writing();

}  // namespace pellaro::testing

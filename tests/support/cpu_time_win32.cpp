/*
 * Adds the kernel and user times that Windows reports for the calling thread.
 */
#include <windows.h>

#include "support/cpu_time.hpp"

namespace pellaro::testing {

namespace {

// FILETIME counts 100-nanosecond units.
double seconds_of(const FILETIME& time) {
    // A high word of 1 and a low word of 0 give 4294967296 units, about 429.5 seconds.
    const ULONGLONG units =
        (static_cast<ULONGLONG>(time.dwHighDateTime) << 32U) | time.dwLowDateTime;
    return static_cast<double>(units) / 1e7;
}

}  // namespace

double thread_cpu_seconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return seconds_of(kernel) + seconds_of(user);
}

}  // namespace pellaro::testing

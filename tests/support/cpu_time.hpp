#pragma once
// The processor time that the calling thread has used, for tests that check a loop sleeps instead
// of polling. One implementation per platform (cpu_time_posix.cpp, cpu_time_win32.cpp).

namespace pellaro::testing {

// User and system time of the calling thread so far, in seconds.
double thread_cpu_seconds();

}  // namespace pellaro::testing

#include <sys/resource.h>
#include <time.h>

#include "support/cpu_time.hpp"

namespace pellaro::testing {

#if defined(__APPLE__)
// macOS has no RUSAGE_THREAD; the thread's CPU clock counts the same time.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
#else
double thread_cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
#endif

}  // namespace pellaro::testing

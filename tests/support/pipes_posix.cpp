#include "support/pipes.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace pellaro::testing {

#if defined(__APPLE__)
// macOS has no pipe2: the ends are marked right after they are made.
int pipe_cloexec(int fds[2]) {
    if (::pipe(fds) != 0) {
        return -1;
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return 0;
}
#else
int pipe_cloexec(int fds[2]) {
    return ::pipe2(fds, O_CLOEXEC);
}
#endif

}  // namespace pellaro::testing

#include "util/pipes.hpp"

#include <fcntl.h>
#include <unistd.h>

namespace pellaro::util {

#if defined(__APPLE__)
// macOS has no pipe2: the ends are marked right after they are made, so a program that another
// thread starts in between inherits them.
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

}  // namespace pellaro::util

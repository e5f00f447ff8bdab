#pragma once
// A pipe whose two ends no started program inherits. POSIX only (pipes_posix.cpp).

namespace pellaro::util {

// As pipe(2): 0, or -1 with errno set.
int pipe_cloexec(int fds[2]);

}  // namespace pellaro::util

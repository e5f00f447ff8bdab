#include "support/fixture_socket.hpp"

namespace pellaro::testing::fixture_socket {

// With a time-out of 0 the library closes a connection whose first request is not there within
// 10 ms of the accept, which a client under Wine often misses ("Empty reply from server"), and
// Windows has no deferred accept: allow a second, at the cost of a slower stop.
std::time_t keep_alive_timeout() {
    return 1;
}

// SO_REUSEADDR would let another program take the port over on Windows, and there is no deferred
// accept: the defaults fit.
void prepare_listening(std::uintptr_t) {}

// A second listen() leaves Windows' backlog as it was; the build sets the library's own backlog
// (CPPHTTPLIB_LISTEN_BACKLOG) instead.
void widen_backlog(std::uintptr_t) {}

}  // namespace pellaro::testing::fixture_socket

#include "support/fixture_socket.hpp"

namespace pellaro::testing::fixture_socket {

// The library closes a connection whose first request is not there within this time of the
// accept (10 ms with 0), and Windows has no deferred accept. Under Wine, with dozens of downloads
// starting at once beside other tests, a request can take over a second to arrive ("Empty reply
// from server"): allow three, at the cost of a slower stop while a client keeps a connection.
std::time_t keep_alive_timeout() {
    return 3;
}

// SO_REUSEADDR would let another program take the port over on Windows, and there is no deferred
// accept: the defaults fit.
void prepare_listening(std::uintptr_t) {}

// A second listen() leaves Windows' backlog as it was; the build sets the library's own backlog
// (CPPHTTPLIB_LISTEN_BACKLOG) instead.
void widen_backlog(std::uintptr_t) {}

}  // namespace pellaro::testing::fixture_socket

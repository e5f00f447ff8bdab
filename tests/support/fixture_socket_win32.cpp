#include "support/fixture_socket.hpp"

namespace pellaro::testing::fixture_socket {

// SO_REUSEADDR would let another program take the port over on Windows, and there is no deferred
// accept: the defaults fit.
void prepare_listening(std::uintptr_t) {}

// A second listen() leaves Windows' backlog as it was; the build sets the library's own backlog
// (CPPHTTPLIB_LISTEN_BACKLOG) instead.
void widen_backlog(std::uintptr_t) {}

}  // namespace pellaro::testing::fixture_socket

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "support/fixture_socket.hpp"

namespace pellaro::testing::fixture_socket {

// Close idle connections at once (back-to-back requests still share one): the deferred accept
// below keeps a connection away until its first request is there.
std::time_t keep_alive_timeout() {
    return 0;
}

void prepare_listening(std::uintptr_t socket) {
    const int sock = static_cast<int>(socket);
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    // With the keep-alive time-out at 0 the library closes a connection whose first request is
    // not there within 10 ms of the accept, which a busy client misses ("Empty reply from
    // server"). Accept a connection only once its request has arrived.
#if !defined(__APPLE__)  // macOS has no such option
    int seconds = 10;
    ::setsockopt(sock, IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds);
#endif
}

// The library listens with a backlog of 5: dozens of simultaneous connections (concurrent
// downloads) would overflow it and wait a second for a SYN retry. Listening again widens it.
void widen_backlog(std::uintptr_t socket) {
    ::listen(static_cast<int>(socket), 1024);
}

}  // namespace pellaro::testing::fixture_socket

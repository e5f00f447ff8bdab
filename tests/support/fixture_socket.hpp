#pragma once
// The fixture service's socket settings that differ between systems (fixture_socket_posix.cpp,
// fixture_socket_win32.cpp). A socket is passed as the integer the system gives it.

#include <cstdint>
#include <ctime>

namespace pellaro::testing::fixture_socket {

// How long a connection may wait for its next request, in seconds. An idle connection holds its
// server thread that long, and stopping the service waits for it.
std::time_t keep_alive_timeout();

// Settings for the listening socket before it is bound.
void prepare_listening(std::uintptr_t socket);

// Gives the listening socket a backlog wide enough for dozens of simultaneous connections.
void widen_backlog(std::uintptr_t socket);

}  // namespace pellaro::testing::fixture_socket

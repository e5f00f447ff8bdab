/*
 * Signal 15 ends up as status 143, while a plain exit 3 stays 3.
 */
#include "actions/server/server_process.hpp"

namespace pellaro::actions::server {

int exit_status(ServerEnd end) {
    constexpr int k_signal_base = 128;
    return end.kind == ServerEnd::Kind::signalled ? k_signal_base + end.number : end.number;
}

}  // namespace pellaro::actions::server

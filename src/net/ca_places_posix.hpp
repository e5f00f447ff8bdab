#pragma once
// Where a Unix system keeps the CA certificates that its TLS clients trust, given the system's
// flavour. Pure; safe from any thread.

#include "net/ca_bundle.hpp"
#include "util/posix_flavour.hpp"

namespace pellaro::net {

// macOS: /etc/ssl/cert.pem alone (the system writes the roots it trusts there and keeps the file
// current). Elsewhere: the bundle files of Debian and Ubuntu, Fedora and RHEL, openSUSE, Alpine
// and Arch, then the hashed directories.
CaPlaces ca_places_of(util::PosixFlavour flavour);

}  // namespace pellaro::net

#include "net/ca_bundle.hpp"

namespace pellaro::net {

// Chosen when compiling, not through util::PosixFlavour as the clipboard programs are: the macOS
// program must not even hold a Linux bundle's path, since the release check refuses any such path
// as the mark of a TLS library configured on the build machine.
#if defined(__APPLE__)
// macOS writes the roots that it trusts into this one file and keeps it current with its updates.
const CaPlaces& known_ca_places() {
    static const CaPlaces places{.bundle_files = {"/etc/ssl/cert.pem"}, .directories = {}};
    return places;
}
#else
const CaPlaces& known_ca_places() {
    static const CaPlaces places{
        .bundle_files =
            {
                "/etc/ssl/certs/ca-certificates.crt",  // Debian, Ubuntu, Arch, Alpine
                "/etc/pki/tls/certs/ca-bundle.crt",    // Fedora, RHEL
                "/etc/ssl/ca-bundle.pem",              // openSUSE
                "/etc/pki/tls/cacert.pem",             // OpenELEC
                "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // CentOS, RHEL 7
                "/etc/ssl/cert.pem",                                  // Alpine
            },
        .directories =
            {
                "/etc/ssl/certs",      // Debian, openSUSE, Alpine
                "/etc/pki/tls/certs",  // Fedora, RHEL
            },
    };
    return places;
}
#endif

}  // namespace pellaro::net

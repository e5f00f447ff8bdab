#include "net/ca_places_posix.hpp"

namespace pellaro::net {

CaPlaces ca_places_of(util::PosixFlavour flavour) {
    if (flavour == util::PosixFlavour::macos) {
        return {.bundle_files = {"/etc/ssl/cert.pem"}, .directories = {}};
    }
    return {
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
}

const CaPlaces& known_ca_places() {
    static const CaPlaces places = ca_places_of(util::k_posix_flavour);
    return places;
}

}  // namespace pellaro::net

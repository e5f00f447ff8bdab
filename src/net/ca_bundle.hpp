#pragma once
// Where the TLS layer finds the CA certificates that it checks servers against. A program that
// carries its own TLS library (the static Linux build, the macOS build) cannot know where the
// system it runs on keeps them, so it looks at the places that the common distributions use, as
// other portable runtimes do; every other build leaves the choice to its TLS library. Threading: no
// state is kept; any thread may call these.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "errors.hpp"

namespace pellaro::net {

// A place that holds CA certificates, as the TLS library takes it.
struct CaCertificates {
    enum class Kind { bundle_file, hashed_directory };
    Kind kind = Kind::bundle_file;
    std::string path;  // the system's own bytes of the path
};

// Candidate places, each list in the order of preference.
struct CaPlaces {
    std::vector<std::filesystem::path> bundle_files;
    std::vector<std::filesystem::path> directories;
};

// Linux: the places of Debian and Ubuntu, Fedora and RHEL, openSUSE, Alpine and Arch, bundle
// files first, then directories. macOS: /etc/ssl/cert.pem alone. Windows: none (Schannel reads
// the system's store).
const CaPlaces& known_ca_places();

// The first bundle file that is a non-empty regular file this process can read; failing that, the
// first directory holding certificates under OpenSSL's hashed names (what a TLS library looks up
// there). Fails, naming every place looked at, when none qualifies.
Result<CaCertificates> find_ca_certificates(const CaPlaces& places);

// What the HTTP client gives its TLS library: nothing in a build that uses the library's own
// store, else find_ca_certificates(known_ca_places()) (whose failure the client reports on its
// first HTTPS request).
Result<std::optional<CaCertificates>> ca_certificates_for_client();

// "bundle file <path>" or "certificate directory <path>", for the diagnostic log.
std::string describe(const CaCertificates& certificates);

}  // namespace pellaro::net

/*
 * Picks the CA certificates that the HTTP client hands to its TLS library.
 * ca_certificates_for_client() yields nothing unless the build probes; otherwise
 * find_ca_certificates() goes through the known places, and the first that qualifies is returned
 * as path bytes with its kind. Files are tested by their metadata and by opening them, directories
 * by the names and types of their entries.
 */
#include "net/ca_bundle.hpp"

#include <algorithm>
#include <fstream>
#include <string_view>
#include <system_error>

#include "util/utf8.hpp"

namespace pellaro::net {
namespace {

// Set by the build for this file alone: 1 where the program brings its own TLS library.
constexpr bool k_probe_ca_places = PELLARO_PROBE_CA_BUNDLES != 0;

bool is_readable_bundle(const std::filesystem::path& file) {
    std::error_code ec;
    // file_size() returns the largest value on an error, not 0, so ec must be tested after it.
    if (!std::filesystem::is_regular_file(file, ec) || std::filesystem::file_size(file, ec) == 0 ||
        ec) {
        return false;
    }
    // Only opening the file shows that this process may read it.
    return std::ifstream(file, std::ios::binary).good();
}

// OpenSSL finds a certificate in a directory by its subject's hash: "<8 hex digits>.<n>".
bool is_hashed_name(std::string_view name) {
    auto is_hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // "0a1b2c3d.0" passes with 10 characters; the size test demands at least one digit after the
    // dot, as all_of() accepts an empty range.
    return name.size() > 9 && name[8] == '.' &&
           std::all_of(name.begin(), name.begin() + 8, is_hex) &&
           std::all_of(name.begin() + 9, name.end(), is_digit);
}

bool holds_hashed_certificates(const std::filesystem::path& directory) {
    std::error_code ec;
    // A directory that is missing or cannot be opened gives the end iterator and so counts as
    // holding none.
    for (std::filesystem::directory_iterator it(directory, ec), end; !ec && it != end;
         it.increment(ec)) {
        // Its own error code, so that an entry which cannot be examined, such as a dangling link,
        // is passed over without ending the scan.
        std::error_code entry_ec;
        if (is_hashed_name(util::path_text(it->path().filename())) &&
            std::filesystem::is_regular_file(it->path(), entry_ec)) {
            return true;
        }
    }
    return false;
}

std::string joined(const std::vector<std::filesystem::path>& paths) {
    std::string text;
    for (const auto& path : paths) {
        text += (text.empty() ? "" : ", ") + util::path_text(path);
    }
    return text;
}

}  // namespace

Result<CaCertificates> find_ca_certificates(const CaPlaces& places) {
    for (const auto& file : places.bundle_files) {
        if (is_readable_bundle(file)) {
            return CaCertificates{CaCertificates::Kind::bundle_file, util::path_bytes(file)};
        }
    }
    for (const auto& directory : places.directories) {
        if (holds_hashed_certificates(directory)) {
            return CaCertificates{CaCertificates::Kind::hashed_directory,
                                  util::path_bytes(directory)};
        }
    }
    return fail(
        "no CA certificates found to check the server against (looked for the bundle files " +
        joined(places.bundle_files) + " and for hashed certificates in " +
        joined(places.directories) + "); install the system's CA certificates");
}

Result<std::optional<CaCertificates>> ca_certificates_for_client() {
    if (!k_probe_ca_places) {
        return std::nullopt;
    }
    TRY_ASSIGN(CaCertificates found, find_ca_certificates(known_ca_places()));
    return found;
}

std::string describe(const CaCertificates& certificates) {
    const char* kind = certificates.kind == CaCertificates::Kind::bundle_file
                           ? "bundle file "
                           : "certificate directory ";
    return kind + util::utf8_lossy(certificates.path);
}

}  // namespace pellaro::net

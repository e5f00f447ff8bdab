// A server whose certificate the system trust store does not vouch for is refused. The test makes
// its certificate and serves TLS with OpenSSL, which the Windows build does not have.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "net/http.hpp"
#include "support/temp_dir.hpp"

namespace pellaro::net {
namespace {

using pellaro::testing::TempDir;

// Writes a fresh self-signed certificate for 127.0.0.1 and its key as PEM files.
void write_self_signed(const std::filesystem::path& cert_file,
                       const std::filesystem::path& key_file) {
    // Each OpenSSL object gets its own free function as deleter, so a failed assertion below still
    // releases it. A fatal assertion leaves only this helper; the caller notices through its own
    // check that the server is valid.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free);
    ASSERT_NE(key, nullptr);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // The version field counts from zero, so 2 means X.509 version 3.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Offsets are seconds from now: valid from a minute ago until an hour ahead, so the dates give
    // no reason for refusal.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, which makes the certificate self-signed. Signing comes
    // last because the signature covers the fields set above.
    X509_set_issuer_name(cert.get(), name);
    ASSERT_GT(X509_sign(cert.get(), key.get(), EVP_sha256()), 0);

    std::FILE* out = std::fopen(cert_file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    PEM_write_X509(out, cert.get());
    std::fclose(out);
    out = std::fopen(key_file.c_str(), "w");
    ASSERT_NE(out, nullptr);
    PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
}

TEST(TlsTest, UntrustedCertificateIsRefusedBeforeAnyRequest) {
    TempDir dir;
    write_self_signed(dir / "cert.pem", dir / "key.pem");
    httplib::SSLServer server((dir / "cert.pem").c_str(), (dir / "key.pem").c_str());
    ASSERT_TRUE(server.is_valid());
    // Atomic because the handler runs on a server thread while the test reads the count.
    std::atomic<int> handled{0};
    server.Get(".*", [&](const httplib::Request&, httplib::Response& response) {
        ++handled;
        response.set_content("{}", "application/json");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string url = "https://127.0.0.1:" + std::to_string(port) + "/v3/versions/intermediary";

    auto tree = get_json_tree_client(client(), url);

    // The server is stopped and joined before the assertions: a failed ASSERT returns at once, and
    // destroying a joinable std::thread terminates the process.
    server.stop();
    thread.join();
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().message(), "request error for url (" + url +
                                          "): SSL certificate problem: self-signed certificate");
    // Zero shows that the client gave up in the handshake, before it sent a request.
    EXPECT_EQ(handled, 0);
}

}  // namespace
}  // namespace pellaro::net

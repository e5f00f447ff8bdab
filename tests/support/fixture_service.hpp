#pragma once
// A local HTTP service on 127.0.0.1 (ephemeral port) that plays the metadata service, the maven
// repository, the web site and the vendor's download server for tests, the demo and the benchmarks.
// Routes: a path set with serve()/serve_file()/handle() wins; otherwise the file
// <data root>/http/<path> is served (or <path>/_body when <path> is a directory). Where no file or
// directory has the exact name of a path segment, one named "_" matches that segment, and the
// matched segments replace "${1}", "${2}", ... in the served text. In text files (all but jars,
// zips and PNGs) "${BASE}" is replaced by base_url() and "${VENDOR}" by vendor_url(). See
// tests/data/README.md for the data set. Every request is recorded. Faults can be set per path.
// Threading: the service answers on its own threads; every method is safe from any thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/endpoints.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace pellaro::testing {

enum class Fault {
    error_status,   // 500 with an HTML error page
    not_found,      // 404 with an HTML error page
    invalid_json,   // 200 with a body that is not JSON
    drop_mid_body,  // announces the full length, sends half, closes the connection
    stall,          // sends the head, then nothing until the service stops
    redirect_loop,  // 302 to itself
};

class FixtureService {
  public:
    // The repository's fixture data (tests/data), located at build time.
    static std::filesystem::path default_data_root();

    // Listens on `port` of 127.0.0.1, or on an ephemeral port when it is 0.
    explicit FixtureService(std::filesystem::path data_root = default_data_root(), int port = 0);
    ~FixtureService();
    FixtureService(const FixtureService&) = delete;
    FixtureService& operator=(const FixtureService&) = delete;

    // "http://127.0.0.1:<port>"
    std::string base_url() const;
    // base_url() + "/vendor": stands for the vendor's library repository and download server.
    std::string vendor_url() const;
    // All four origins pointed at this service.
    net::Endpoints endpoints() const;

    void serve(const std::string& path, std::string body, int status = 200,
               std::string content_type = "application/json");
    void serve_file(const std::string& path, const std::filesystem::path& file,
                    std::string content_type = "application/java-archive");
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void handle(const std::string& path, Handler handler);
    void fault(const std::string& path, Fault fault);
    void clear_fault(const std::string& path);
    // Every response waits this long first.
    void set_delay(std::chrono::milliseconds delay);
    // Every response waits until `requests` requests have arrived in all, or `longest` has passed;
    // an answer that went out before they all came is counted (answered_early).
    void hold_answers(std::size_t requests, std::chrono::milliseconds longest);
    std::size_t answered_early() const;

    // Request paths in arrival order.
    std::vector<std::string> requests() const;
    std::size_t request_count(const std::string& path) const;
    // When each request of requests() arrived, in milliseconds since the service started.
    std::vector<double> request_times_ms() const;
    void clear_requests();

    // Stops answering (a stopped service refuses connections).
    void stop();

  private:
    void route(const httplib::Request& request, httplib::Response& response);
    bool serve_data_file(const std::string& path, httplib::Response& response);

    std::filesystem::path m_data_root;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, Fault> m_faults;
    std::vector<std::string> m_requests;
    std::vector<double> m_request_times_ms;
    std::chrono::steady_clock::time_point m_started = std::chrono::steady_clock::now();
    std::chrono::milliseconds m_delay{0};
    std::condition_variable m_request_came;
    std::size_t m_hold_until = 0;
    std::chrono::milliseconds m_hold_longest{0};
    std::size_t m_answered_early = 0;
    std::atomic<bool> m_stopping{false};
};

// Text with "${BASE}" and "${VENDOR}" replaced.
std::string substitute(std::string text, const std::string& base, const std::string& vendor);

}  // namespace pellaro::testing

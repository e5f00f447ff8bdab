#pragma once
// The process-wide HTTP client: one curl multi handle driven by one I/O thread, so that every
// transfer of the process shares one connection pool (keep-alive, HTTP/2 multiplexing).
// Threading: get() may be called from any number of threads at once; each call queues its
// transfer to the I/O thread and blocks its own thread until the transfer ends or is cancelled.
// Nothing (curl, the thread) exists before the first call of client().

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "errors.hpp"

namespace pellaro::net {

// Bodies are bytes held in a std::string.
using Bytes = std::string;

// A finished transfer: the final response after redirects.
struct HttpResponse {
    long status = 0;
    std::string reason;        // reason phrase of the final status line, empty for HTTP/2
    std::string content_type;  // Content-Type of the final response, empty when absent
    Bytes body;
};

// Upper bound on a body held for decoding (JSON, text); larger bodies fail the transfer as soon
// as the bound is passed, so memory stays bounded.
inline constexpr std::size_t k_max_decoded_body = std::size_t{64} * 1024 * 1024;

// Receives a body piece by piece, on the client's I/O thread; a failure ends the transfer with it.
using BodySink = std::function<Status(std::string_view piece)>;

class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // GETs `url`, following redirects, and returns the final response. Fails on transport errors
    // (with curl's detailed text), on a final status that is not 2xx (naming the status; the body
    // of such a response is not read on), on a body larger than `body_limit` and when `stop` is
    // requested before the transfer ends; every request fails when the client could not start
    // (libcurl's initialisation, its I/O thread). Every failure names the URL.
    Result<HttpResponse> get(std::string_view url, std::optional<std::size_t> body_limit,
                             std::stop_token stop = {});

    // Like get() without a body limit, but the body of a successful response is handed to `sink`
    // as it arrives instead of being kept (the returned body is empty). `sink` is never called
    // for an error status. A failure of `sink` is the result.
    Result<HttpResponse> get_streamed(std::string_view url, BodySink sink,
                                      std::stop_token stop = {});

    class Impl;

  private:
    std::unique_ptr<Impl> m_impl;
};

// The process-wide client, built on first use (exactly once, also when two threads ask at once).
HttpClient& client();

namespace testing {
// Shortens the time after which a transfer that receives nothing fails (60 s by default); whole
// seconds, rounded up. For test programs only; affects transfers started afterwards.
void set_stall_timeout(std::chrono::milliseconds timeout);
}  // namespace testing

}  // namespace pellaro::net

/*
 * Carries out HTTP GETs with libcurl on a single I/O thread while the calling threads wait. A call
 * configures a Transfer on its own thread, queues it under a mutex, wakes the I/O thread and
 * blocks on the transfer's promise; the I/O thread alone drives the multi handle, and its
 * callbacks fill the response or feed a sink. Once the promise is set, the caller turns the
 * recorded codes into a response or an error. The public entry points first ask the bundle hooks
 * for an answer and go to the network only when there is none, then report successful network
 * responses back to those hooks.
 */
#include "net/http_client.hpp"

#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "net/bundle.hpp"
#include "net/ca_bundle.hpp"
#include "util/utf8.hpp"
#include "version.hpp"

namespace pellaro::net {
namespace {

constexpr long k_max_redirects = 10;
// Bounds only the connection phase. No limit on total time is set, so a long download may run for
// as long as bytes keep arriving.
constexpr long k_connect_timeout_ms = 30'000;
// HTTP/2 hosts multiplex every transfer over one connection; this bounds HTTP/1.1 hosts, where
// each concurrent download needs a connection of its own (a server install starts dozens).
constexpr long k_max_connections_per_host = 64;
// How long curl_multi_poll may sleep when nothing happens; curl's own timers and
// curl_multi_wakeup end the sleep earlier.
constexpr int k_idle_poll_ms = 60'000;

// Atomic because set_stall_timeout() may write it while calling threads read it in configure().
std::atomic<long> g_stall_timeout_s{60};

// The client's diagnostic records go to the "http" logger, silent unless the log filter names it
// (or sets a bare level). It writes wherever the program's default logger writes.
std::shared_ptr<spdlog::logger> http_logger() {
    if (auto existing = spdlog::get("http")) {
        return existing;
    }
    // The sinks are shared with the default logger as they are at this moment; replacing the
    // default logger later does not change where this one writes.
    const auto& sinks = spdlog::default_logger()->sinks();
    auto logger = std::make_shared<spdlog::logger>("http", sinks.begin(), sinks.end());
    try {
        // Also registers the logger, and throws when the name is already taken, which can happen
        // between the lookup above and this call.
        spdlog::initialize_logger(logger);  // takes its level from the filter
    } catch (const spdlog::spdlog_ex&) {
        return spdlog::get("http");  // another thread registered it first
    }
    return logger;
}

const char* http_version_text(long version) {
    switch (version) {
        case CURL_HTTP_VERSION_1_0:
            return "HTTP/1.0";
        case CURL_HTTP_VERSION_1_1:
            return "HTTP/1.1";
        case CURL_HTTP_VERSION_2_0:
            return "HTTP/2";
        case CURL_HTTP_VERSION_3:
            return "HTTP/3";
        default:
            return "HTTP";
    }
}

bool is_success(long status) {
    return status >= 200 && status < 300;
}

// Gives "HTTP status 404 Not Found" with a reason phrase and "HTTP status 404" without one, as for
// HTTP/2 responses and bundle answers.
std::string status_text(long status, const std::string& reason) {
    std::string text = "HTTP status " + std::to_string(status);
    if (!reason.empty()) {
        text += " " + reason;
    }
    return text;
}

}  // namespace

// One queued or running GET. Owned jointly by the calling thread and the I/O thread.
struct Transfer {
    // Why on_body() stopped the transfer. Curl itself reports just a write error for all of these,
    // so the cause has to be kept here for outcome() and log_finished().
    enum class Abort { none, too_large, bad_status, sink_failed };

    // Owned by this object. It must be out of the multi handle before the last owner lets go,
    // because the destructor cleans it up.
    CURL* easy = nullptr;
    std::string url;
    std::optional<std::size_t> body_limit;
    BodySink sink;  // when set, the body goes here instead of into response.body
    std::optional<InstallerError> sink_error;
    HttpResponse response;
    // Curl writes into this buffer through a raw pointer, and the callbacks get a pointer to the
    // Transfer too, so the object must stay at one address from configure() until the handle is
    // removed.
    char error[CURL_ERROR_SIZE] = {};
    Abort abort = Abort::none;
    CURLcode code = CURLE_OK;
    // Plain, unlike the flag below: the I/O thread writes it before setting the promise and the
    // caller reads it after the wait, which orders the two.
    bool cancelled = false;
    // Only a request, set on whichever thread asks for the stop. If the transfer finishes before
    // the I/O thread sees it, cancelled stays false and the normal result stands.
    std::atomic<bool> cancel_requested{false};
    std::chrono::steady_clock::time_point queued_at = std::chrono::steady_clock::now();
    // Set exactly once, by the I/O thread, as its last access to the other fields: afterwards the
    // caller reads them and moves the response out without a lock.
    std::promise<void> done;

    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
    }
};

namespace {

// Curl's write callback, run on the I/O thread, so a slow sink holds up the other transfers as
// well. Returning a count other than the length received makes curl end the transfer with a write
// error; the refusals below return 0 for that and record their cause first.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // An error page is never wanted: stop reading it at once.
    if (!is_success(status)) {
        transfer.abort = Transfer::Abort::bad_status;
        return 0;
    }
    // The empty body marks the first piece. Transfers with a sink are started without a limit and
    // skip both size checks.
    if (transfer.body_limit && transfer.response.body.empty()) {
        // An announced length decides at once: too large fails before anything is held, and a
        // body that fits is held in one allocation instead of a growing series of them.
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        // The length is -1 when the server announced none; testing for a positive value first
        // keeps that from turning into a huge unsigned number.
        if (announced > 0 && static_cast<std::uint64_t>(announced) > *transfer.body_limit) {
            transfer.abort = Transfer::Abort::too_large;
            return 0;
        }
        if (announced > 0) {
            transfer.response.body.reserve(static_cast<std::size_t>(announced));
        }
    }
    // Still needed when no length was announced. With a limit of 10 and 8 bytes held, a piece of 2
    // is accepted and a piece of 3 is refused before it is appended.
    if (transfer.body_limit && transfer.response.body.size() + length > *transfer.body_limit) {
        transfer.abort = Transfer::Abort::too_large;
        return 0;
    }
    if (transfer.sink) {
        if (Status written = transfer.sink(std::string_view(data, length)); !written) {
            // The sink's own error is kept whole, so that the caller gets it instead of curl's
            // write error.
            transfer.sink_error = std::move(written).error();
            transfer.abort = Transfer::Abort::sink_failed;
            return 0;
        }
        return length;
    }
    transfer.response.body.append(data, length);
    return length;
}

// Curl's header callback, called once per header line, status lines included. Only the reason
// phrase is taken here; status and content type are asked of curl in outcome().
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // A new response (after a redirect or an interim 1xx): keep only the last reason phrase.
        transfer.response.reason.clear();
        // The reason follows the second space: in "HTTP/1.1 404 Not Found" the spaces are at 8 and
        // 12, which leaves "Not Found". A line without a second space leaves the reason empty.
        auto code_start = line.find(' ');
        auto reason_start = code_start == std::string_view::npos ? std::string_view::npos
                                                                 : line.find(' ', code_start + 1);
        if (reason_start != std::string_view::npos) {
            auto reason = line.substr(reason_start + 1);
            while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) {
                reason.remove_suffix(1);
            }
            transfer.response.reason = std::string(reason);
        }
    }
    return size * count;
}

}  // namespace

// Threading: configure() and outcome() run on the calling thread, while run() and the functions it
// calls have the multi handle and m_active to themselves. The two sides meet in m_incoming and
// m_stopping under m_mutex, in the transfer's atomic flag and promise, and in curl_multi_wakeup(),
// which curl allows from any thread.
class HttpClient::Impl {
  public:
    // The process has one client, made on first use from wherever that is: a client that cannot
    // start keeps its reason and fails every request with it instead of throwing.
    Impl() {
        if (const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
            m_start_failure = std::string("cannot initialise libcurl: ") + curl_easy_strerror(code);
            return;
        }
        m_curl_initialised = true;
        m_multi = curl_multi_init();
        if (m_multi == nullptr) {
            m_start_failure = "cannot create a curl multi handle";
            return;
        }
        curl_multi_setopt(m_multi, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
        curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, k_max_connections_per_host);
        m_headers = curl_slist_append(nullptr, "Accept: */*");
        m_user_agent = std::string(k_user_agent);
        log_ca_certificates();
        // Started last, because run() uses the multi handle and the logger at once. If this fails,
        // the destructor finds no joinable thread and still frees what was made.
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error& e) {
            m_start_failure = std::string("cannot start the HTTP client's thread: ") + e.what();
        }
    }

    // The thread has to be joined before the multi handle it uses is freed, and curl's global
    // state goes last. Each step copes with a constructor that gave up early.
    ~Impl() {
        if (m_thread.joinable()) {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            // Without this the thread could sleep in curl_multi_poll() for up to k_idle_poll_ms
            // before it noticed the flag.
            curl_multi_wakeup(m_multi);
            m_thread.join();
        }
        if (m_multi != nullptr) {
            curl_multi_cleanup(m_multi);
        }
        curl_slist_free_all(m_headers);
        if (m_curl_initialised) {
            curl_global_cleanup();
        }
    }

    Result<HttpResponse> get(std::string_view url, std::optional<std::size_t> body_limit,
                             std::stop_token stop, BodySink sink = {}) {
        // Must come first: after a failed start there may be no multi handle, and no thread would
        // ever set the promise waited for below.
        if (m_start_failure) {
            return fail(InstallerError::http("request", url, *m_start_failure));
        }
        auto transfer = std::make_shared<Transfer>();
        transfer->url = std::string(url);
        transfer->body_limit = body_limit;
        transfer->sink = std::move(sink);
        TRY(configure(*transfer));
        auto finished = transfer->done.get_future();
        if (!submit(transfer)) {
            return fail(InstallerError::http("request", url, "the HTTP client has shut down"));
        }
        {
            // If stop was already requested, the callback runs right here; the transfer is queued
            // by then, so the I/O thread finds and cancels it. Leaving this scope waits for a
            // callback still running on another thread, so its reference to the local pointer
            // stays valid.
            std::stop_callback on_stop(stop, [this, &transfer] {
                transfer->cancel_requested = true;
                curl_multi_wakeup(m_multi);
            });
            finished.wait();
        }
        return outcome(std::move(*transfer));
    }

  private:
    // Runs before the transfer is queued, so no lock is needed: the Impl members it reads do not
    // change after construction.
    Status configure(Transfer& transfer) {
        TRY_ASSIGN(std::string normalized, normalize_url(transfer.url));
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            return fail(InstallerError::http("request", transfer.url, "cannot create a transfer"));
        }
        // Stored at once, so that an early return further down still frees the handle through
        // ~Transfer().
        transfer.easy = easy;
        // Curl copies string options, so the local string may go away. The header list set below
        // is not copied and has to outlive the transfer, which is why Impl owns it.
        curl_easy_setopt(easy, CURLOPT_URL, normalized.c_str());
        // Here and for redirects, other schemes that curl knows, such as file or ftp, are refused.
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, k_max_redirects);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, m_user_agent.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_2TLS);
        // Over TLS, wait for the first connection's protocol so that concurrent transfers share
        // one HTTP/2 connection. Plain HTTP is HTTP/1.1 here: waiting would queue each transfer
        // behind a running one instead of opening a connection of its own.
        const bool tls = normalized.starts_with("https:") || normalized.starts_with("HTTPS:");
        curl_easy_setopt(easy, CURLOPT_PIPEWAIT, tls ? 1L : 0L);
        TRY(use_ca_certificates(easy, tls, transfer.url));
        curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
        // Keeps curl from using signals for its timeouts, which does not go well with several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, k_connect_timeout_ms);
        // Together with the next option this fails a transfer that averages less than 1 byte per
        // second over the stall time.
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, g_stall_timeout_s.load());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
        return {};
    }

    // Plain HTTP needs no CA certificates: only an HTTPS request fails for want of them.
    Status use_ca_certificates(CURL* easy, bool tls, const std::string& url) const {
        if (!m_ca_certificates) {
            return tls ? fail(InstallerError::http("tls", url, m_ca_certificates.error().message()))
                       : Status{};
        }
        // Three states: an error was handled above, a found location is set here, and an empty
        // optional leaves curl's defaults in place.
        if (const auto& found = *m_ca_certificates) {
            const bool file = found->kind == CaCertificates::Kind::bundle_file;
            curl_easy_setopt(easy, file ? CURLOPT_CAINFO : CURLOPT_CAPATH, found->path.c_str());
        }
        return {};
    }

    void log_ca_certificates() const {
        if (!m_ca_certificates) {
            m_log->debug("CA certificates: none; HTTPS requests will fail: {}",
                         m_ca_certificates.error().message());
        } else if (const auto& found = *m_ca_certificates) {
            m_log->debug("CA certificates: using the {}", describe(*found));
        } else {
            m_log->debug("CA certificates: the TLS library's own store");
        }
    }

    // Parses the URL once up front so that a malformed one fails before anything else happens;
    // spaces and other characters that cannot stand in a URL are percent-encoded.
    static Result<std::string> normalize_url(const std::string& url) {
        CURLU* handle = curl_url();
        CURLUcode rc =
            curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE);
        char* text = nullptr;
        if (rc == CURLUE_OK) {
            rc = curl_url_get(handle, CURLUPART_URL, &text, 0);
        }
        curl_url_cleanup(handle);
        if (rc != CURLUE_OK) {
            return fail(InstallerError::http("builder", url, curl_url_strerror(rc)));
        }
        std::string normalized = text;
        // The text was allocated by curl and must go back through curl_free(); the copy above has
        // to come first.
        curl_free(text);
        return normalized;
    }

    // Once m_stopping is set nothing more is queued, so a caller cannot end up waiting for a
    // thread that has already left its loop.
    bool submit(const std::shared_ptr<Transfer>& transfer) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return false;
            }
            m_incoming.push_back(transfer);
        }
        // A wakeup sent while the I/O thread is not polling makes its next poll return at once, so
        // a transfer queued at that moment is not left waiting.
        curl_multi_wakeup(m_multi);
        return true;
    }

    // Turns a finished transfer into its result, on the calling thread. The order matters:
    // cancellation and the abort causes come before curl's code, which would show no more than a
    // write error for an aborted body.
    static Result<HttpResponse> outcome(Transfer&& transfer) {
        const std::string& url = transfer.url;
        if (transfer.cancelled) {
            return fail(InstallerError::http("request", url, "the transfer was cancelled"));
        }
        if (transfer.abort == Transfer::Abort::sink_failed) {
            return fail(std::move(*transfer.sink_error));
        }
        if (transfer.abort == Transfer::Abort::too_large) {
            return fail(InstallerError::http("body", url,
                                             "the response body is larger than the limit of " +
                                                 std::to_string(*transfer.body_limit) + " bytes"));
        }
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        // Two ways to the same error: a 404 with a body is aborted in on_body(), while a 404 with
        // an empty body never gets there and ends with CURLE_OK.
        if (transfer.abort == Transfer::Abort::bad_status ||
            (transfer.code == CURLE_OK && !is_success(status))) {
            return fail(
                InstallerError::http("status", url, status_text(status, transfer.response.reason)));
        }
        if (transfer.code != CURLE_OK) {
            return fail(InstallerError::http("request", url, error_text(transfer)));
        }
        transfer.response.status = status;
        char* content_type = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_TYPE, &content_type);
        // The string belongs to the easy handle and is null when there was no such header; it is
        // copied while the transfer still lives.
        if (content_type != nullptr) {
            transfer.response.content_type = content_type;
        }
        return std::move(transfer.response);
    }

    // The I/O thread: adds queued transfers, drives curl, completes finished and cancelled ones.
    void run() {
        while (true) {
            // New transfers are added before cancellations are looked at, so one that was
            // cancelled while queued is dropped in the same round, before curl performs it.
            bool stopping = take_incoming();
            cancel_requested();
            if (stopping) {
                break;
            }
            int running = 0;
            curl_multi_perform(m_multi, &running);
            complete_finished();
            // Sleeps until there is socket activity, a curl timer or a wakeup. Reaching the time
            // limit is harmless; the loop just goes round again.
            curl_multi_poll(m_multi, nullptr, 0, k_idle_poll_ms, nullptr);
        }
        shut_down();
    }

    // Swaps the queue out under the lock, so that submit() is never held up by the curl calls
    // below. Queue and flag are read together: whatever was queued before the stop is in this
    // batch and is completed by shut_down().
    bool take_incoming() {
        std::deque<std::shared_ptr<Transfer>> incoming;
        bool stopping = false;
        {
            std::lock_guard lock(m_mutex);
            incoming.swap(m_incoming);
            stopping = m_stopping;
        }
        for (auto& transfer : incoming) {
            CURL* easy = transfer->easy;
            CURLMcode rc = curl_multi_add_handle(m_multi, easy);
            if (rc != CURLM_OK) {
                // The transfer never enters m_active, so it is completed here. No response code
                // exists for it, and outcome() reports the text copied into its error buffer.
                transfer->code = CURLE_FAILED_INIT;
                std::snprintf(transfer->error, CURL_ERROR_SIZE, "%s", curl_multi_strerror(rc));
                transfer->done.set_value();
                continue;
            }
            m_active.emplace(easy, std::move(transfer));
        }
        return stopping;
    }

    void cancel_requested() {
        for (auto it = m_active.begin(); it != m_active.end();) {
            if (it->second->cancel_requested) {
                // Removal comes before the promise: once that is set, the caller may drop its
                // share, and the easy handle must not be cleaned up while the multi handle holds
                // it.
                curl_multi_remove_handle(m_multi, it->first);
                m_log->debug("GET {} cancelled after {} ms", util::printable(it->second->url),
                             elapsed_ms(*it->second));
                it->second->cancelled = true;
                it->second->done.set_value();
                it = m_active.erase(it);
            } else {
                ++it;
            }
        }
    }

    void complete_finished() {
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            auto it = m_active.find(message->easy_handle);
            if (it == m_active.end()) {
                continue;
            }
            // Taken out of the map first, so that this pointer keeps the transfer alive until its
            // promise is set.
            auto transfer = std::move(it->second);
            m_active.erase(it);
            // The message is invalid once the handle is removed, so its result is copied before
            // that. Logging also precedes the promise, after which the caller may change the
            // transfer.
            transfer->code = message->data.result;
            log_finished(*transfer);
            curl_multi_remove_handle(m_multi, transfer->easy);
            transfer->done.set_value();
        }
    }

    static long long elapsed_ms(const Transfer& transfer) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - transfer.queued_at)
            .count();
    }

    // curl's text of the transfer's error, which may quote what the service sent (a host name,
    // a header).
    static std::string error_text(const Transfer& transfer) {
        return transfer.error[0] != '\0' ? transfer.error : curl_easy_strerror(transfer.code);
    }

    // One record per finished transfer: what came back, how, and how long it took from the
    // caller's request, so that a slow or failing install can be told apart from a slow service.
    // Remote text (URLs from manifests, curl's errors) is shown as util::printable shows it: the
    // log is read on a terminal.
    void log_finished(const Transfer& transfer) {
        // Spares the queries and string building below when the record would be dropped anyway.
        if (!m_log->should_log(spdlog::level::debug)) {
            return;
        }
        long status = 0;
        long version = 0;
        long redirects = 0;
        long new_connections = 0;
        curl_off_t bytes = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_getinfo(transfer.easy, CURLINFO_HTTP_VERSION, &version);
        curl_easy_getinfo(transfer.easy, CURLINFO_REDIRECT_COUNT, &redirects);
        curl_easy_getinfo(transfer.easy, CURLINFO_NUM_CONNECTS, &new_connections);
        curl_easy_getinfo(transfer.easy, CURLINFO_SIZE_DOWNLOAD_T, &bytes);
        // Zero means that no response arrived at all, for instance when connecting failed, so
        // there is no protocol or size worth showing.
        if (status == 0) {
            m_log->debug("GET {} failed after {} ms: {}", util::printable(transfer.url),
                         elapsed_ms(transfer), util::printable(error_text(transfer)));
            return;
        }
        // A refused error status gets no note, as the record shows the status itself.
        std::string note;
        if (transfer.abort == Transfer::Abort::too_large) {
            note = ", body over the limit";
        } else if (transfer.abort == Transfer::Abort::sink_failed) {
            note = ", storing the body failed";
        } else if (transfer.abort == Transfer::Abort::none && transfer.code != CURLE_OK) {
            note = ", failed: " + util::printable(error_text(transfer));
        }
        if (redirects > 0) {
            note += ", after " + std::to_string(redirects) + " redirect(s)";
        }
        m_log->debug("GET {}: status {}, {}, {} bytes in {} ms, {} connection{}",
                     util::printable(transfer.url), status, http_version_text(version),
                     static_cast<long long>(bytes), elapsed_ms(transfer),
                     new_connections > 0 ? "new" : "reused", note);
    }

    // Completes what is still running as cancelled, so that no caller stays blocked, and empties
    // the multi handle before the destructor frees it.
    void shut_down() {
        for (auto& [easy, transfer] : m_active) {
            curl_multi_remove_handle(m_multi, easy);
            transfer->cancelled = true;
            transfer->done.set_value();
        }
        m_active.clear();
    }

    std::shared_ptr<spdlog::logger> m_log = http_logger();
    // An error, a location to use, or an empty optional for the TLS library's own store. Looked up
    // once, before the constructor's body runs.
    const Result<std::optional<CaCertificates>> m_ca_certificates = ca_certificates_for_client();
    std::optional<std::string> m_start_failure;  // set once, before any request
    bool m_curl_initialised = false;
    CURLM* m_multi = nullptr;
    curl_slist* m_headers = nullptr;
    std::string m_user_agent;
    std::mutex m_mutex;
    std::deque<std::shared_ptr<Transfer>> m_incoming;               // guarded by m_mutex
    bool m_stopping = false;                                        // guarded by m_mutex
    // Finds the transfer for the handle curl names in its messages, and holds the I/O thread's
    // share of it while it runs.
    std::unordered_map<CURL*, std::shared_ptr<Transfer>> m_active;  // I/O thread only
    std::thread m_thread;
};

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, as the unique_ptr needs that to delete it.
HttpClient::~HttpClient() = default;

namespace {

// A bundle's answer passes the checks that a network answer passes.
Result<HttpResponse> limited(Result<HttpResponse> answer, std::string_view url,
                             std::optional<std::size_t> body_limit) {
    // A failed answer falls through both checks and is returned with its own error.
    if (answer && body_limit && answer->body.size() > *body_limit) {
        return fail(InstallerError::http("body", url,
                                         "the response body is larger than the limit of " +
                                             std::to_string(*body_limit) + " bytes"));
    }
    if (answer && !is_success(answer->status)) {
        return fail(InstallerError::http("status", url, status_text(answer->status, "")));
    }
    return answer;
}

}  // namespace

Result<HttpResponse> HttpClient::get(std::string_view url, std::optional<std::size_t> body_limit,
                                     std::stop_token stop) {
    if (auto answer = bundle_hooks::replayed(url)) {
        return limited(std::move(*answer), url, body_limit);
    }
    auto response = m_impl->get(url, body_limit, std::move(stop));
    // Only successes are handed on; an answer served by the hook above returned earlier and is not
    // reported again.
    if (response) {
        bundle_hooks::received(url, *response);
    }
    return response;
}

Result<HttpResponse> HttpClient::get_streamed(std::string_view url, BodySink sink,
                                              std::stop_token stop) {
    // Replayed bodies are cut into pieces of this size: 150000 bytes reach the sink as 65536,
    // 65536 and 18928. An empty body does not call it at all.
    constexpr std::size_t k_piece = 64 * 1024;
    if (auto answer = bundle_hooks::replayed(url)) {
        TRY_ASSIGN(HttpResponse response, limited(std::move(*answer), url, std::nullopt));
        // A view into the response, so the body may be cleared only after the loop. On this path
        // the sink runs on the calling thread.
        const std::string_view body = response.body;
        for (std::size_t at = 0; at < body.size(); at += k_piece) {
            TRY(sink(body.substr(at, k_piece)));
        }
        response.body.clear();
        return response;
    }
    // Unless a recording needs the body, it is not collected, which keeps memory small for large
    // downloads.
    if (!bundle_hooks::recording()) {
        return m_impl->get(url, std::nullopt, std::move(stop), std::move(sink));
    }
    // Collects the body beside the sink. The lambda may refer to these locals because get() does
    // not return before the transfer has ended.
    Bytes kept;
    auto response =
        m_impl->get(url, std::nullopt, std::move(stop), [&kept, &sink](std::string_view piece) {
            kept.append(piece);
            return sink(piece);
        });
    if (response) {
        // Works on a copy, so that the recorded response has the body while the returned one keeps
        // it empty, as without recording.
        HttpResponse whole = *response;
        whole.body = std::move(kept);
        bundle_hooks::received(url, whole);
    }
    return response;
}

HttpClient& client() {
    // Destroyed at normal program exit, which stops and joins the I/O thread.
    static HttpClient instance;
    return instance;
}

void testing::set_stall_timeout(std::chrono::milliseconds timeout) {
    // Curl takes whole seconds: 1000 ms gives 1 and 1500 ms gives 2. Zero would turn curl's stall
    // check off, hence the minimum of 1.
    long seconds = static_cast<long>((timeout.count() + 999) / 1000);
    g_stall_timeout_s = seconds < 1 ? 1 : seconds;
}

}  // namespace pellaro::net

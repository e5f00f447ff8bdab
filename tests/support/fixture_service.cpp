/*
 * Runs an httplib server on its own thread and answers each GET through one function, route(),
 * which picks a fault, a registered handler or a data file, in that order. The constructor returns
 * only after the listening loop runs or has ended, and stop() ends the loop and joins the thread.
 * The setters, the request log and the server's threads share their state under m_mutex, while the
 * stop flag is atomic so that a stalled answer can poll it without the lock. Data files are found
 * by walking the directory tree with wildcard names, and text files then have their markers filled
 * in.
 */
#include "support/fixture_service.hpp"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "support/fixture_socket.hpp"

namespace pellaro::testing {
namespace fs = std::filesystem;

std::filesystem::path FixtureService::default_data_root() {
    return PELLARO_TEST_DATA_DIR;
}

std::string substitute(std::string text, const std::string& base, const std::string& vendor) {
    auto replace_all = [&](std::string_view from, const std::string& to) {
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + to.size())) {
            text.replace(at, from.size(), to);
        }
    };
    replace_all("${VENDOR}", vendor);
    replace_all("${BASE}", base);
    return text;
}

namespace {

// A one-time event that one thread waits for and others set, any number of times.
class Event {
  public:
    void set() {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        // Notifying after the lock is released lets a woken thread take the mutex at once.
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        // The predicate covers a set() that came before the wait: m_set is already true, so this
        // returns without sleeping.
        m_changed.wait(lock, [this] { return m_set; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};

}  // namespace

FixtureService::FixtureService(std::filesystem::path data_root, int port)
    : m_data_root(std::move(data_root)), m_server(std::make_unique<httplib::Server>()) {
    // Many concurrent downloads: one thread per connection, as a real server would allow. The
    // listening loop makes the pool only once it runs, and takes no connection before all its
    // threads are there: the service is ready once the pool is made (or the loop has ended), so
    // that no test's time-out runs while a pool is being made, which takes long under
    // ThreadSanitizer when a test starts a service per step.
    auto ready = std::make_shared<Event>();
    // The server takes ownership of the returned pool. The event is shared by pointer because this
    // function stays in the server after the constructor has returned.
    m_server->new_task_queue = [ready] {
        auto* pool = new httplib::ThreadPool(96);
        ready->set();
        return pool;
    };
    m_server->set_keep_alive_max_count(1000);
    // Head and body go out in separate writes; without this the body waits for a delayed ACK.
    m_server->set_tcp_nodelay(true);
    m_server->set_keep_alive_timeout(fixture_socket::keep_alive_timeout());
    // A catch-all pattern: the choice by path is made in route() at request time, so handlers and
    // faults can change while the server runs.
    m_server->Get(".*",
                  [this](const httplib::Request& rq, httplib::Response& rs) { route(rq, rs); });
    std::optional<socket_t> listening_socket;
    // The callback writes to a local variable by reference, so it may run only during the
    // constructor; the bind calls below are what invoke it.
    m_server->set_socket_options([&listening_socket](socket_t sock) {
        fixture_socket::prepare_listening(static_cast<std::uintptr_t>(sock));
        listening_socket = sock;
    });
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        // This call reports only success or failure, unlike the one above, which returns the
        // chosen port. Mapping failure to -1 lets one check cover both.
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    if (m_port <= 0) {
        // The listening thread does not exist yet, so throwing here leaves nothing to join; the
        // destructor does not run for a half-built object.
        throw std::runtime_error("fixture service: cannot bind 127.0.0.1");
    }
    if (listening_socket) {
        // This has to follow the bind, where the library makes its own listen call; a wider
        // backlog set earlier would be replaced by the library's.
        fixture_socket::widen_backlog(static_cast<std::uintptr_t>(*listening_socket));
    }
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_thread = std::thread([this, ready, ended] {
        m_server->listen_after_bind();
        // Stored before the event is set, so that if the loop ended without making a pool, the
        // constructor wakes, sees the flag and does not poll for a running server forever.
        ended->store(true);
        ready->set();
    });
    ready->wait();
    // stop() is a no-op until the server loop runs; a service stopped right away would never end.
    while (!m_server->is_running() && !ended->load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

FixtureService::~FixtureService() {
    stop();
}

void FixtureService::stop() {
    // Set before the join: a stalled answer leaves its loop only on this flag, and the server
    // thread cannot finish while such an answer holds a pool thread. Held and delayed requests do
    // not look at the flag, so the join waits for them to run out.
    m_stopping = true;
    if (m_server) {
        m_server->stop();
    }
    // False on a repeated call, such as the destructor's after an explicit stop().
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

std::string FixtureService::base_url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}
std::string FixtureService::vendor_url() const {
    return base_url() + "/vendor";
}

net::Endpoints FixtureService::endpoints() const {
    return {base_url(), base_url(), base_url(), vendor_url()};
}

void FixtureService::serve(const std::string& path, std::string body, int status,
                           std::string content_type) {
    // The handler owns its copy of the body, so the same answer can be given to many requests. A
    // later call for the same path replaces it.
    handle(path, [body = std::move(body), status, content_type = std::move(content_type)](
                     const httplib::Request&, httplib::Response& rs) {
        rs.status = status;
        rs.set_content(body, content_type.c_str());
    });
}

void FixtureService::serve_file(const std::string& path, const std::filesystem::path& file,
                                std::string content_type) {
    // The file is read now, not per request: later changes to it do not show in the answers.
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    serve(path, buffer.str(), 200, std::move(content_type));
}

void FixtureService::handle(const std::string& path, Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handlers[path] = std::move(handler);
}

void FixtureService::fault(const std::string& path, Fault fault) {
    std::lock_guard lock(m_mutex);
    m_faults[path] = fault;
}

void FixtureService::clear_fault(const std::string& path) {
    std::lock_guard lock(m_mutex);
    m_faults.erase(path);
}

void FixtureService::set_delay(std::chrono::milliseconds delay) {
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void FixtureService::hold_answers(std::size_t requests, std::chrono::milliseconds longest) {
    std::lock_guard lock(m_mutex);
    // Counted against the requests logged since the last clear_requests(). With 3 and 500 ms on an
    // empty log, two requests wait and the third releases them, none counted as early; if only two
    // come, each goes out 500 ms after its own arrival and the count is 2. Requests already
    // waiting are not woken here; they see the new number at the next arrival.
    m_hold_until = requests;
    m_hold_longest = longest;
}

std::size_t FixtureService::answered_early() const {
    std::lock_guard lock(m_mutex);
    return m_answered_early;
}

std::vector<std::string> FixtureService::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t FixtureService::request_count(const std::string& path) const {
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(std::count(m_requests.begin(), m_requests.end(), path));
}

std::vector<double> FixtureService::request_times_ms() const {
    std::lock_guard lock(m_mutex);
    return m_request_times_ms;
}

void FixtureService::clear_requests() {
    std::lock_guard lock(m_mutex);
    // Both lists are cleared together because entry i of one belongs to entry i of the other. The
    // clock is not restarted, so later times still count from the start of the service.
    m_requests.clear();
    m_request_times_ms.clear();
}

namespace {

// Binary files are served as they are; everything else is a text template.
bool is_binary(const fs::path& file, const std::string& body) {
    auto ext = file.extension().string();
    // A "_body" file has no extension, so only the check of its first bytes can mark it as binary
    // and keep the marker replacement away from it.
    return ext == ".jar" || ext == ".zip" || ext == ".png" || body.starts_with("PK\x03\x04");
}

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void error_page(httplib::Response& rs, int status) {
    rs.status = status;
    rs.set_content("<html><body><h1>" + std::to_string(status) + "</h1></body></html>",
                   "text/html");
}

std::vector<std::string> split_path(const std::string& path) {
    std::vector<std::string> segments;
    std::stringstream in(path);
    std::string segment;
    while (std::getline(in, segment, '/')) {
        // Empty segments are dropped: "/a//b/" gives "a" and "b", and "/" gives none, which leads
        // to the "_body" of the top directory.
        if (!segment.empty()) {
            segments.push_back(segment);
        }
    }
    return segments;
}

// The file for `segments` below `dir`: an exact name wins, a directory or file named "_" matches
// any one segment (recorded in `captures`); a directory at the end serves its "_body".
std::optional<fs::path> resolve(const fs::path& dir, const std::vector<std::string>& segments,
                                std::size_t index, std::vector<std::string>& captures) {
    // The error_code overloads make a failed lookup count as "not there" instead of throwing.
    std::error_code ec;
    if (index == segments.size()) {
        if (fs::is_directory(dir, ec)) {
            return fs::is_regular_file(dir / "_body", ec) ? std::optional(dir / "_body")
                                                          : std::nullopt;
        }
        return fs::is_regular_file(dir, ec) ? std::optional(dir) : std::nullopt;
    }
    if (!fs::is_directory(dir, ec)) {
        return std::nullopt;
    }
    const std::string& segment = segments[index];
    if (segment != "_body" && fs::exists(dir / segment, ec)) {
        // An exact name that leads nowhere deeper down is not final. With the files "a/x" and
        // "_/y", the path "/a/y" enters "a", finds no "y", then falls back to "_" and captures
        // "a".
        if (auto found = resolve(dir / segment, segments, index + 1, captures)) {
            return found;
        }
    }
    if (fs::exists(dir / "_", ec)) {
        captures.push_back(segment);
        if (auto found = resolve(dir / "_", segments, index + 1, captures)) {
            return found;
        }
        // Undoes the capture of a failed branch, so that the numbering of "${1}", "${2}" matches
        // only the wildcards on the path finally found.
        captures.pop_back();
    }
    return std::nullopt;
}

std::string substitute_captures(std::string text, const std::vector<std::string>& captures) {
    for (std::size_t i = 0; i < captures.size(); ++i) {
        // Captures count from 0 and markers from 1: with "1.20" and "0.15" captured, "${1}-${2}"
        // becomes "1.20-0.15". A marker without a capture stays in the text.
        std::string from = "${" + std::to_string(i + 1) + "}";
        for (std::size_t at = text.find(from); at != std::string::npos;
             at = text.find(from, at + captures[i].size())) {
            text.replace(at, from.size(), captures[i]);
        }
    }
    return text;
}

}  // namespace

bool FixtureService::serve_data_file(const std::string& path, httplib::Response& rs) {
    auto segments = split_path(path);
    for (const auto& segment : segments) {
        // Joined to a directory in resolve(), this segment would name its parent, so such a path
        // is reported as having no file.
        if (segment == "..") {
            return false;
        }
    }
    std::vector<std::string> captures;
    auto file = resolve(m_data_root / "http", segments, 0, captures);
    if (!file) {
        return false;
    }
    std::string body = read_file(*file);
    if (is_binary(*file, body)) {
        rs.set_content(body, "application/java-archive");
    } else {
        body = substitute(substitute_captures(std::move(body), captures), base_url(), vendor_url());
        rs.set_content(body, "application/json");
    }
    rs.status = 200;
    return true;
}

void FixtureService::route(const httplib::Request& rq, httplib::Response& rs) {
    Handler handler;
    std::optional<Fault> active_fault;
    std::chrono::milliseconds delay;
    {
        // The lock covers the log entry and the lookups only. Handlers run later on a copy,
        // without the mutex, so they may call methods of the service that lock it.
        std::unique_lock lock(m_mutex);
        m_requests.push_back(rq.path);
        m_request_times_ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_started)
                .count());
        m_request_came.notify_all();
        // The wait releases the mutex, which lets other requests log themselves and complete the
        // number. With the default of 0 the condition holds at once.
        if (!m_request_came.wait_for(lock, m_hold_longest,
                                     [this] { return m_requests.size() >= m_hold_until; })) {
            ++m_answered_early;
        }
        // Looked up after the hold, so a handler or fault set while the request was waiting still
        // applies to it.
        if (auto h = m_handlers.find(rq.path); h != m_handlers.end()) {
            handler = h->second;
        }
        if (auto f = m_faults.find(rq.path); f != m_faults.end()) {
            active_fault = f->second;
        }
        delay = m_delay;
    }
    if (delay.count() > 0) {
        std::this_thread::sleep_for(delay);
    }
    if (active_fault) {
        switch (*active_fault) {
            case Fault::error_status:
                return error_page(rs, 500);
            case Fault::not_found:
                return error_page(rs, 404);
            case Fault::invalid_json:
                rs.set_content("{\"truncated\": [1, 2", "application/json");
                return;
            case Fault::redirect_loop:
                rs.set_redirect(rq.path);
                return;
            case Fault::drop_mid_body:
                // The length announced is 1000. The first call, at offset 0, sends 500 bytes; the
                // next comes with offset 500 and returns false, which ends the connection with
                // half the body missing.
                rs.set_content_provider(1000, "application/json",
                                        [](size_t offset, size_t, httplib::DataSink& sink) {
                                            if (offset > 0) {
                                                return false;  // close the connection half-way
                                            }
                                            std::string half(500, ' ');
                                            sink.write(half.data(), half.size());
                                            return true;
                                        });
                return;
            case Fault::stall:
                rs.set_content_provider(
                    1000, "application/json",
                    [this](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset == 0) {
                            // The head and a first byte go out; then the body stalls.
                            sink.write("[", 1);
                            return true;
                        }
                        // Only stop() ends this loop, within about 20 ms; until then each stalled
                        // request keeps one of the 96 pool threads, even if its client has gone.
                        while (!m_stopping) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(20));
                        }
                        return false;
                    });
                return;
        }
    }
    // Empty when no handler is registered for the path, which leaves the request to the data
    // files.
    if (handler) {
        handler(rq, rs);
        return;
    }
    if (!serve_data_file(rq.path, rs)) {
        error_page(rs, 404);
    }
}

}  // namespace pellaro::testing

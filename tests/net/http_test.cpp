/*
 * Runs the fetch functions and the file download against a local HTTP service held by the test, so
 * real transfers meet chosen bodies, statuses and faults. A test registers a path on the service,
 * fetches its URL through the shared client or download_file, then compares the result or the
 * error text and, for downloads, what is left on disk. Transfer and decoding errors read as a
 * kind, the URL in brackets and a cause, while a directory in the way is reported by its path. The
 * stall timeout and the working directory outlive a test, so a test that changes one puts it back
 * before its first assertion.
 */
#include "net/http.hpp"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "net/decode.hpp"
#include "net/endpoints.hpp"
#include "net/http_client.hpp"
#include "net/service_fixture.hpp"
#include "support/fixture_service.hpp"
#include "support/temp_dir.hpp"
#include "version.hpp"

namespace pellaro::net {
namespace {

using pellaro::testing::Fault;
using pellaro::testing::FixtureService;
using pellaro::testing::read_file;
using pellaro::testing::TempDir;
using pellaro::testing::write_file;

class HttpTest : public ServiceTest {
  protected:
    // Plain concatenation, so the path has to bring its own leading slash. The same path, without
    // the base, is what the service is given to register and count.
    std::string url(const std::string& path) const { return fixture.base_url() + path; }
};

TEST_F(HttpTest, RequestsCarryTheProgramsHeadersOnly) {
    httplib::Headers seen;
    fixture.handle("/echo", [&](const httplib::Request& request, httplib::Response& response) {
        // Runs on a thread of the service while the test waits in the fetch. The test reads the
        // copy only after the fetch has returned.
        seen = request.headers;
        response.set_content("ok", "text/plain");
    });

    auto body = get_bytes_client(client(), url("/echo"));

    ASSERT_TRUE(body) << body.error().message();
    EXPECT_EQ(*body, "ok");
    // Gives a missing header a text of its own, so that it can't be confused with a header sent
    // with an empty value.
    auto header = [&](const std::string& name) {
        auto it = seen.find(name);
        return it == seen.end() ? std::string("<absent>") : it->second;
    };
    EXPECT_EQ(header("User-Agent"), "pellaro-installer/" + std::string(pellaro::k_version));
    EXPECT_EQ(header("Accept"), "*/*");
    EXPECT_EQ(header("Accept-Encoding"), "<absent>");
    EXPECT_EQ(header("Cookie"), "<absent>");
}

TEST_F(HttpTest, BytesComeBackUnchanged) {
    // The length must be given: the data begins with a zero byte, and a string built from the
    // literal alone would end there and be empty.
    std::string binary("\x00\x01PK\x03\x04\xff\xfe", 8);
    fixture.serve("/blob", binary, 200, "application/octet-stream");

    auto body = get_bytes_client(client(), url("/blob"));

    ASSERT_TRUE(body) << body.error().message();
    EXPECT_EQ(*body, binary);
}

// The body of a redirect is skipped, not mistaken for an error page or for the result.
TEST_F(HttpTest, RedirectsAreFollowed) {
    fixture.handle("/old", [&](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(url("/new"));
        response.set_content("<html>moved</html>", "text/html");
    });
    fixture.serve("/new", "moved here", 200, "text/plain");

    auto text = get_text_client(client(), url("/old"));

    ASSERT_TRUE(text) << text.error().message();
    EXPECT_EQ(*text, "moved here");
    // The order matters as well as the count: one request for the old address, then one for the
    // new, with no repeats.
    EXPECT_EQ(fixture.requests(), (std::vector<std::string>{"/old", "/new"}));
}

TEST_F(HttpTest, ConcurrentFirstUseBuildsOneClientAndEveryTransferSucceeds) {
    constexpr int k_threads = 16;
    std::vector<std::future<std::pair<HttpClient*, bool>>> results;
    for (int i = 0; i < k_threads; ++i) {
        // Each task asks for the client itself, inside its own thread, so that the first uses can
        // overlap. Calling client() before the loop would build it early and leave nothing to
        // test.
        results.push_back(std::async(std::launch::async, [this] {
            HttpClient* used = &client();
            auto body = get_bytes_client(*used, url("/v3/versions/intermediary_generations"));
            return std::pair(used, body.has_value());
        }));
    }
    HttpClient* first = nullptr;
    for (auto& result : results) {
        auto [used, ok] = result.get();
        // The first result sets the pointer that the other 15 are compared with. Any task that got
        // a different client fails the comparison.
        first = first == nullptr ? used : first;
        EXPECT_EQ(used, first);
        EXPECT_TRUE(ok);
    }
    // 16 fetches must make 16 requests: sharing the client neither merges transfers nor repeats
    // them.
    EXPECT_EQ(fixture.request_count("/v3/versions/intermediary_generations"),
              static_cast<std::size_t>(k_threads));
}

// Every kind of fetch refuses a response whose final status is not a success, naming the status
// and the URL; a file download then leaves the disk alone.
TEST_F(HttpTest, ErrorStatusFailsEveryFetch) {
    TempDir dir;
    write_file(dir / "kept.jar", "old contents");
    struct Case {
        Fault fault;
        std::string status;
    };
    for (const Case& c : {Case{Fault::not_found, "HTTP status 404 Not Found"},
                          Case{Fault::error_status, "HTTP status 500 Internal Server Error"}}) {
        SCOPED_TRACE(c.status);
        // The same path takes the next case's fault on the second pass, so the URL in the expected
        // text stays the same and only the status changes.
        fixture.fault("/broken", c.fault);
        std::string want = "status error for url (" + url("/broken") + "): " + c.status;

        auto bytes = get_bytes_client(client(), url("/broken"));
        auto text = get_text_client(client(), url("/broken"));
        auto tree = get_json_tree_client(client(), url("/broken"));
        // The body of an error response is no MavenVersion. Getting the same text as the other
        // fetches shows that the status is judged before any decoding.
        auto record = get_json_client<MavenVersion>(client(), url("/broken"));
        auto download = download_file(url("/broken"), dir / "kept.jar");
        // Aims below a directory that doesn't exist, where the download before it aims at an
        // existing file. Together they show that a refused status neither replaces a file nor
        // creates a parent directory.
        auto fresh = download_file(url("/broken"), dir / "new" / "file.jar");

        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().message(), want);
        ASSERT_FALSE(text);
        EXPECT_EQ(text.error().message(), want);
        ASSERT_FALSE(tree);
        EXPECT_EQ(tree.error().message(), want);
        ASSERT_FALSE(record);
        EXPECT_EQ(record.error().message(), want);
        ASSERT_FALSE(download);
        EXPECT_EQ(download.error().message(), want);
        ASSERT_FALSE(fresh);
        EXPECT_EQ(read_file(dir / "kept.jar"), "old contents");
        EXPECT_FALSE(std::filesystem::exists(dir / "new"));
    }
}

TEST_F(HttpTest, ErrorStatusWithoutBodyFails) {
    fixture.handle("/empty-error", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
    });

    auto bytes = get_bytes_client(client(), url("/empty-error"));

    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message(), "status error for url (" + url("/empty-error") +
                                           "): HTTP status 503 Service Unavailable");
}

TEST_F(HttpTest, TransportFaultsNameTheUrlAndCurlsCause) {
    struct Case {
        Fault fault;
        std::string kind_and_url_prefix;
        std::string cause_part;
    };
    // The first two causes come from curl and are request errors. In the third the transfer itself
    // succeeds and the JSON parser fails, so the kind changes to a decode error.
    const std::vector<Case> cases = {
        {Fault::redirect_loop, "request error for url (", "Maximum (10) redirects followed"},
        {Fault::drop_mid_body, "request error for url (",
         "transfer closed with 500 bytes remaining to read"},
        {Fault::invalid_json, "decode error for url (",
         "[json.exception.parse_error.101] parse error at line 1, column 20: syntax error while "
         "parsing array - unexpected end of input; expected ']'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause_part);
        fixture.fault("/faulty", c.fault);

        auto tree = get_json_tree_client(client(), url("/faulty"));

        ASSERT_FALSE(tree);
        // The kind and the URL must match from the first character, while the cause may stand
        // anywhere in the message. That leaves room for other words around the library's own text.
        EXPECT_TRUE(
            tree.error().message().starts_with(c.kind_and_url_prefix + url("/faulty") + "): "))
            << tree.error().message();
        EXPECT_NE(tree.error().message().find(c.cause_part), std::string::npos)
            << tree.error().message();
    }
}

TEST_F(HttpTest, RedirectLoopStopsAfterTenRedirects) {
    fixture.fault("/loop", Fault::redirect_loop);

    auto bytes = get_bytes_client(client(), url("/loop"));

    ASSERT_FALSE(bytes);
    // The first request plus the ten redirects that are followed make 11. The redirect in the
    // eleventh response is the one refused.
    EXPECT_EQ(fixture.request_count("/loop"), 11U);
}

TEST_F(HttpTest, StoppedServiceIsAConnectionError) {
    // Built while the service still runs, so the test needs nothing from the service's address
    // once it has stopped.
    std::string target = url("/v3/versions/intermediary_generations");
    fixture.stop();

    auto bytes = get_bytes_client(client(), target);

    ASSERT_FALSE(bytes);
    EXPECT_TRUE(bytes.error().message().starts_with("request error for url (" + target +
                                                    "): Failed to connect to 127.0.0.1 port"))
        << bytes.error().message();
}

TEST_F(HttpTest, UnparsableUrlFailsBeforeAnyRequestAndWritesNothing) {
    TempDir dir;

    // The IPv6 address lacks its closing bracket, so the URL can't be parsed. The missing
    // directory "a" afterwards shows that the URL is checked before any directory is made.
    auto download = download_file("http://[::1", dir / "a" / "b.jar");
    auto no_scheme = get_bytes_client(client(), "not a url");

    ASSERT_FALSE(download);
    EXPECT_TRUE(download.error().message().starts_with("builder error for url (http://[::1): "))
        << download.error().message();
    EXPECT_FALSE(std::filesystem::exists(dir / "a"));
    ASSERT_FALSE(no_scheme);
    EXPECT_TRUE(no_scheme.error().message().starts_with("builder error for url (not a url): "))
        << no_scheme.error().message();
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreFetched) {
    TempDir dir;
    // The file really exists, so the failure below can't come from a missing file: the scheme
    // itself has to be refused.
    write_file(dir / "secret.txt", "local file");

    auto local = get_bytes_client(client(), "file://" + (dir / "secret.txt").string());

    ASSERT_FALSE(local);
    EXPECT_NE(local.error().message().find("file"), std::string::npos) << local.error().message();
}

TEST_F(HttpTest, SpacesInPathsArePercentEncoded) {
    // The space at the end belongs to the path. It can't stand raw in a request line, and trimming
    // it would ask for a different path, which isn't registered here.
    fixture.serve("/v3/versions/libraries/1.8.9 ", "[]");

    auto body = get_bytes_client(client(), url("/v3/versions/libraries/1.8.9 "));

    ASSERT_TRUE(body) << body.error().message();
    EXPECT_EQ(*body, "[]");
}

TEST_F(HttpTest, StalledTransferFailsAfterTheStallTimeout) {
    // Shortens the wait to one second. The setting is not part of the fixture object, so it would
    // still hold for tests that run later in this process.
    net::testing::set_stall_timeout(std::chrono::milliseconds(1000));
    fixture.fault("/stall", Fault::stall);
    auto started = std::chrono::steady_clock::now();

    auto bytes = get_bytes_client(client(), url("/stall"));

    auto elapsed = std::chrono::steady_clock::now() - started;
    // Has to come before the assertions, because a failing ASSERT leaves the test at once and
    // would skip it.
    net::testing::set_stall_timeout(std::chrono::seconds(60));
    ASSERT_FALSE(bytes);
    EXPECT_TRUE(bytes.error().message().starts_with("request error for url (" + url("/stall") +
                                                    "): Operation too slow"))
        << bytes.error().message();
    // Far above the one second set, to allow for a slow machine, yet far below the 60 seconds put
    // back above.
    EXPECT_LT(elapsed, std::chrono::seconds(10));
}

TEST_F(HttpTest, StopTokenCancelsARunningTransfer) {
    fixture.fault("/stall", Fault::stall);
    std::stop_source stop;
    auto pending = std::async(std::launch::async, [&] {
        return get_bytes_client(client(), url("/stall"), stop.get_token());
    });
    // Waits until the service has seen the request. A stop sent earlier could reach the fetch
    // before its transfer began, which is the case the next test covers.
    while (fixture.request_count("/stall") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    stop.request_stop();

    // The stalled body never completes, so a result within five seconds has to come from the stop
    // request. The exact message below rules out the stall timeout as the cause.
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    auto bytes = pending.get();
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message(),
              "request error for url (" + url("/stall") + "): the transfer was cancelled");
}

TEST_F(HttpTest, StopRequestedBeforehandFailsWithoutWaiting) {
    std::stop_source stop;
    stop.request_stop();

    auto bytes = get_bytes_client(client(), url("/v3/versions/intermediary"), stop.get_token());

    ASSERT_FALSE(bytes);
    EXPECT_NE(bytes.error().message().find("cancelled"), std::string::npos);
}

// A body past the decoding limit is cut off as soon as the limit is passed, not read to its end.
// The capped fetches ask for a body twice the limit: what the server counts as sent includes what
// the loopback socket's buffers hold, and those grow to tens of MiB (tcp_rmem) while a slow client
// (an instrumented build, a loaded machine) falls behind.
TEST_F(HttpTest, JsonAndTextBodiesAreCappedWhileBytesAreNot) {
    // The expected error puts the limit at 67108864 bytes, which is 64 MiB. The capped bodies are
    // thus 128 MiB, and the 80 MiB one is still above the limit, so its success shows that a fetch
    // of bytes has none.
    constexpr std::size_t k_chunk = 1 << 20;
    constexpr std::size_t k_capped_total = 2 * k_max_decoded_body;
    constexpr std::size_t k_bytes_total = 80 * k_chunk;
    // Atomic because the service's thread adds to it while the test's thread reads it.
    std::atomic<std::size_t> sent{0};
    auto serve_chunks = [&](const std::string& path, std::size_t total) {
        // The total is captured by value because the handler runs after serve_chunks has returned,
        // when its parameter no longer exists.
        fixture.handle(path, [&sent, total](const httplib::Request&, httplib::Response& response) {
            // Starts the count again for each request, since the JSON and the text fetch ask for
            // the same path.
            sent = 0;
            response.set_chunked_content_provider(
                "application/json", [&sent, total](std::size_t, httplib::DataSink& sink) {
                    // Spaces are valid before a JSON value, so the parser has no syntax error to
                    // report early and the size limit is what ends the fetch.
                    static const std::string chunk(k_chunk, ' ');
                    if (sent >= total) {
                        sink.done();
                        return true;
                    }
                    // Counted before the write, so the number includes a chunk that the client may
                    // never take. It can be too high but not too low, which keeps the comparison
                    // below strict.
                    sent += k_chunk;
                    return sink.write(chunk.data(), chunk.size());
                });
        });
    };
    serve_chunks("/huge", k_capped_total);
    serve_chunks("/large", k_bytes_total);
    std::string want = "body error for url (" + url("/huge") +
                       "): the response body is larger than the limit of 67108864 bytes";

    auto tree = get_json_tree_client(client(), url("/huge"));
    // Copied at once, because the text fetch on the next line resets the counter.
    std::size_t sent_for_json = sent;
    auto text = get_text_client(client(), url("/huge"));
    auto bytes = get_bytes_client(client(), url("/large"));

    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().message(), want);
    EXPECT_LT(sent_for_json, k_capped_total);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().message(), want);
    ASSERT_TRUE(bytes) << bytes.error().message();
    EXPECT_EQ(bytes->size(), k_bytes_total);
}

TEST_F(HttpTest, TextIsDecodedByTheResponseCharset) {
    struct Case {
        std::string content_type;
        std::string body;
        std::string want;
    };
    // Without a charset, or with an unknown one, the body is taken as UTF-8. The labels latin1 and
    // us-ascii are read as windows-1252, as on the web: byte 80 becomes the euro sign, E2 82 AC. A
    // byte that is invalid in UTF-8, such as FF, becomes the replacement character EF BF BD
    // instead of failing the fetch.
    const std::vector<Case> cases = {
        {"text/plain", "caf\xC3\xA9", "caf\xC3\xA9"},
        {"text/plain; charset=ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"application/json; charset=\"latin1\"", "\x80", "\xE2\x82\xAC"},
        {"text/plain; charset=us-ascii", "\xE9", "\xC3\xA9"},
        {"text/plain; charset=utf-8", "a\xFFz", "a\xEF\xBF\xBDz"},
        {"text/plain; charset=no-such-charset", "caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content_type);
        fixture.serve("/text", c.body, 200, c.content_type);

        auto text = get_text_client(client(), url("/text"));

        ASSERT_TRUE(text) << text.error().message();
        EXPECT_EQ(*text, c.want);
    }
}

TEST_F(HttpTest, JsonTreeKeepsKeyOrder) {
    // The keys are out of alphabetical order at both levels, so a tree that sorts its keys would
    // give a different dump.
    fixture.serve("/tree", R"({"z": 1, "a": {"y": true, "b": null}, "m": [3, "x"]})");

    auto tree = get_json_tree_client(client(), url("/tree"));

    ASSERT_TRUE(tree) << tree.error().message();
    EXPECT_EQ(tree->dump(), R"({"z":1,"a":{"y":true,"b":null},"m":[3,"x"]})");
}

TEST_F(HttpTest, JsonTreeRejectsWhatIsNotExactlyOneDocument) {
    struct Case {
        std::string name;
        std::string body;
        std::string cause;
    };
    // Paths in the causes count array elements from 0: in the duplicate key case the second object
    // is at [1]. A parser that keeps the last of two equal keys would accept both duplicate cases,
    // so they need a check of their own.
    const std::vector<Case> cases = {
        {"empty body", "",
         "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while "
         "parsing value - unexpected end of input; expected '[', '{', or a literal"},
        {"trailing value", "{} {}",
         "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while "
         "parsing value - unexpected '{'; expected end of input"},
        {"duplicate key", R"([{"a": 1}, {"version": "1", "version": "2"}])",
         R"(duplicate key "version" at [1].version)"},
        {"nested duplicate", R"({"x": {"y": [0, {"k": 1, "k": 1}]}})",
         R"(duplicate key "k" at x.y[1].k)"},
        {"too deep", std::string(600, '[') + std::string(600, ']'),
         "the document is nested deeper than 512 levels at " +
             [] {
                 // The outermost array is level 1 and has an empty path, and each further level
                 // adds one "[0]". The first array past the limit is level 513, so its path has
                 // 512 of them, although the body goes on to 600.
                 std::string path;
                 for (int i = 0; i < 512; ++i) {
                     path += "[0]";
                 }
                 return path;
             }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixture.serve("/doc", c.body);

        auto tree = get_json_tree_client(client(), url("/doc"));

        ASSERT_FALSE(tree);
        EXPECT_EQ(tree.error().message(), "decode error for url (" + url("/doc") + "): " + c.cause);
    }
}

TEST_F(HttpTest, DeeplyNestedBodyIsRefusedWithoutExhaustingTheStack) {
    // Code that recurses once per level, whether to parse the tree or to destroy it, could
    // overflow the stack at this depth. The limit therefore has to act during parsing, not on a
    // finished tree.
    fixture.serve("/deep", std::string(100000, '[') + std::string(100000, ']'));

    auto tree = get_json_tree_client(client(), url("/deep"));

    ASSERT_FALSE(tree);
    EXPECT_NE(tree.error().message().find("nested deeper than 512 levels"), std::string::npos);
}

TEST_F(HttpTest, NestingUpToTheLimitIsAccepted) {
    // The exact edge: 512 levels pass, while the case above shows that level 513 is the first one
    // refused.
    fixture.serve("/deep", std::string(512, '[') + std::string(512, ']'));

    auto tree = get_json_tree_client(client(), url("/deep"));

    EXPECT_TRUE(tree) << tree.error().message();
}

// Adds a good file on the service and an empty directory on disk. GoogleTest builds a new fixture
// object for each test, so no test sees another's files.
class DownloadFileTest : public HttpTest {
  protected:
    void SetUp() override {
        // This override replaces the inherited set-up, so the base version has to be called, and
        // before the service is used.
        HttpTest::SetUp();
        fixture.serve("/file.jar", "new body", 200, "application/java-archive");
    }

    TempDir dir;
};

TEST_F(DownloadFileTest, CreatesMissingDirectoriesThenTheFile) {
    auto target = dir / "a" / "b" / "c" / "file.jar";

    auto done = download_file(url("/file.jar"), target);

    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(read_file(target), "new body");
}

TEST_F(DownloadFileTest, ReplacesAnExistingFile) {
    // Longer than the new body, 24 bytes against 8, so writing over it without cutting it off
    // would leave old text at the end.
    write_file(dir / "file.jar", "an older and longer body");

    auto done = download_file(url("/file.jar"), dir / "file.jar");

    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(read_file(dir / "file.jar"), "new body");
}

TEST_F(DownloadFileTest, DirectoryInTheWayFailsAndStays) {
    std::filesystem::create_directories(dir / "file.jar");
    write_file(dir / "file.jar" / "inside", "x");

    auto done = download_file(url("/file.jar"), dir / "file.jar");

    ASSERT_FALSE(done);
    // A failure on disk is reported by the target's path and the system's error, not by the URL.
    EXPECT_EQ(done.error().message(),
              (dir / "file.jar").string() + ": Is a directory (os error 21)");
    EXPECT_EQ(read_file(dir / "file.jar" / "inside"), "x");
}

TEST_F(DownloadFileTest, EmptyDirectoryInTheWayIsNotRemoved) {
    // Unlike the full directory above, an empty one can be removed by a plain delete call, so
    // replacing the target could silently take it away.
    std::filesystem::create_directories(dir / "file.jar");

    auto done = download_file(url("/file.jar"), dir / "file.jar");

    ASSERT_FALSE(done);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "file.jar"));
}

// A download that a killed run left half done is removed by the next download of the same file;
// another file's and the user's files stay.
TEST_F(DownloadFileTest, NextDownloadRemovesWhatAKilledOneLeft) {
    // A leftover is known by its whole name: the target's file name, ".part-" and 16 hexadecimal
    // digits. The second file belongs to another target and the third ends in "mine", so neither
    // may be touched.
    write_file(dir / "file.jar.part-0123456789abcdef", "half");
    write_file(dir / "other.jar.part-0123456789abcdef", "other's");
    write_file(dir / "file.jar.part-mine", "user's");

    auto done = download_file(url("/file.jar"), dir / "file.jar");

    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(read_file(dir / "file.jar"), "new body");
    EXPECT_FALSE(std::filesystem::exists(dir / "file.jar.part-0123456789abcdef"));
    EXPECT_EQ(read_file(dir / "other.jar.part-0123456789abcdef"), "other's");
    EXPECT_EQ(read_file(dir / "file.jar.part-mine"), "user's");
}

TEST_F(DownloadFileTest, BareFileNameWritesIntoTheWorkingDirectory) {
    auto previous = std::filesystem::current_path();
    // The working directory belongs to the whole process. It is put back right after the download,
    // before an assertion can leave the test early.
    std::filesystem::current_path(dir.path());

    // A bare name has an empty parent path, so there is no directory to create, and the temporary
    // file must still land beside the target.
    auto done = download_file(url("/file.jar"), "plain.jar");

    std::filesystem::current_path(previous);
    ASSERT_TRUE(done) << done.error().message();
    EXPECT_EQ(read_file(dir / "plain.jar"), "new body");
    // One entry means that the finished file is there and no partial file is left next to it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(DownloadFileTest, FileWhereADirectoryShouldBeFailsWithTheSystemError) {
    write_file(dir / "blocker", "a file");

    auto done = download_file(url("/file.jar"), dir / "blocker" / "file.jar");

    ASSERT_FALSE(done);
    EXPECT_NE(done.error().message().find("Not a directory"), std::string::npos)
        << done.error().message();
}

// The server installer starts all library downloads at once over the shared pool.
TEST_F(DownloadFileTest, ManyConcurrentDownloadsAllLandWhole) {
    constexpr int k_downloads = 64;
    for (int i = 0; i < k_downloads; ++i) {
        // The length differs for every file, and the letter repeats only after 26. File 27, for
        // example, is 4123 bytes of "b", so a file that is cut short or swapped with another is
        // noticed.
        fixture.serve("/lib/" + std::to_string(i) + ".jar",
                      std::string(4096 + i, char('a' + i % 26)), 200, "application/java-archive");
    }
    std::vector<std::future<Status>> downloads;
    for (int i = 0; i < k_downloads; ++i) {
        downloads.push_back(std::async(std::launch::async, [this, i] {
            std::string name = std::to_string(i) + ".jar";
            // All 64 targets share a parent that doesn't exist yet, so the downloads compete to
            // create it. Finding it already made by another one must not count as a failure.
            return download_file(url("/lib/" + name), dir / "libraries" / name);
        }));
    }
    for (int i = 0; i < k_downloads; ++i) {
        SCOPED_TRACE(i);
        auto done = downloads[static_cast<std::size_t>(i)].get();
        ASSERT_TRUE(done) << done.error().message();
        EXPECT_EQ(read_file(dir / "libraries" / (std::to_string(i) + ".jar")),
                  std::string(4096 + i, char('a' + i % 26)));
    }
}

TEST_F(DownloadFileTest, DroppedConnectionLeavesTheOldFile) {
    write_file(dir / "file.jar", "old");
    // The connection breaks after part of the body has arrived. The old contents survive only if
    // the target is left alone until the new body is complete.
    fixture.fault("/file.jar", Fault::drop_mid_body);

    auto done = download_file(url("/file.jar"), dir / "file.jar");

    ASSERT_FALSE(done);
    EXPECT_EQ(read_file(dir / "file.jar"), "old");
}

// The body streams to disk: half a body must leave neither a partial file nor the directories
// made to hold it.
TEST_F(DownloadFileTest, DroppedConnectionLeavesNothingOfItsOwn) {
    fixture.fault("/file.jar", Fault::drop_mid_body);

    auto done = download_file(url("/file.jar"), dir / "new" / "deeper" / "file.jar");

    ASSERT_FALSE(done);
    EXPECT_FALSE(std::filesystem::exists(dir / "new"));
    // The temporary directory was there before the download, so the clean-up has to stop below it.
    // If it were gone, is_empty would throw.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Concurrent downloads share parent directories. Whichever of them fails last must take the
// shared ones away, including those the other download made.
TEST_F(DownloadFileTest, FailedDownloadsSharingParentsLeaveNoDirectories) {
    // A stalled body has its first byte on the way to disk: the download has made its directories.
    fixture.fault("/stall/1.jar", Fault::stall);
    fixture.fault("/stall/2.jar", Fault::stall);
    // The two targets share "libraries/org" and have one directory each below it. The first
    // download makes the shared ones, and the second adds only "two".
    const std::filesystem::path first = dir / "libraries" / "org" / "one" / "1.jar";
    const std::filesystem::path second = dir / "libraries" / "org" / "two" / "2.jar";
    struct Case {
        const char* name;
        bool first_made_stops_first;
    };
    // Both passes use the same paths. The checks at the end of the first pass therefore also make
    // sure that the second starts from an empty directory.
    for (const Case c : {Case{"maker stops first", true}, Case{"maker stops last", false}}) {
        SCOPED_TRACE(c.name);
        std::stop_source stop_first;
        std::stop_source stop_second;
        auto start = [&](const std::filesystem::path& target, const std::stop_source& stop) {
            // The target and the token are copied into the task, which goes on running after this
            // lambda has returned.
            auto pending = std::async(std::launch::async, [&, target, token = stop.get_token()] {
                return download_file(url("/stall/" + target.filename().string()), target, token);
            });
            // Returns once the download's own directory exists, or after about five seconds (500
            // waits of 10 ms). Because of this wait the first download has made the shared
            // directories before the second starts. A timeout shows up in the assertions below.
            for (int i = 0; i < 500 && !std::filesystem::exists(target.parent_path()); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return pending;
        };
        auto first_done = start(first, stop_first);
        auto second_done = start(second, stop_second);
        ASSERT_TRUE(std::filesystem::exists(first.parent_path()));
        ASSERT_TRUE(std::filesystem::exists(second.parent_path()));

        std::stop_source& stops_first = c.first_made_stops_first ? stop_first : stop_second;
        std::stop_source& stops_last = c.first_made_stops_first ? stop_second : stop_first;
        auto& ends_first = c.first_made_stops_first ? first_done : second_done;
        auto& ends_last = c.first_made_stops_first ? second_done : first_done;
        stops_first.request_stop();
        // Waiting for the result lets the clean-up of this download finish before the other is
        // stopped. In "maker stops first", the first download can remove "one" but not "org",
        // which still holds "two". The second then has to remove "two", "org" and "libraries",
        // although it made only "two".
        EXPECT_FALSE(ends_first.get());
        stops_last.request_stop();
        EXPECT_FALSE(ends_last.get());

        EXPECT_FALSE(std::filesystem::exists(dir / "libraries"));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

}  // namespace
}  // namespace pellaro::net

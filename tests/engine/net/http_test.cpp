/*
 * Runs eng::Http against a real HTTP server on loopback, started afresh for each test, and against
 * a port that accepts connections but stays silent. Requests are queued with request(), and
 * nothing is delivered until poll() runs on the calling thread, so tests drive it through
 * pumpUntil or fetch. The cases cover plain replies, network errors, refused requests, throwing
 * callbacks, cancellation, destruction with work pending, size limits and JSON decoding. The /held
 * route blocks a server thread until letGo() is called, and TearDown calls it before stopping the
 * server so that shutdown cannot hang.
 */
#include "engine/net/http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"

using namespace std::chrono_literals;

namespace {

// A reply that is no text: starts with a NUL and a 0xff byte, and keeps the literal's final NUL.
constexpr char kGarbage[] = "\x00\xff{not json";

// The default of 30 s is longer than pumpUntil's usual 2 s, so a lost reply fails the test's wait
// before it becomes a timeout error.
eng::Http::Request get(std::string url, long timeoutMs = 30000) {
    eng::Http::Request r;
    r.url = std::move(url);
    r.timeoutMs = timeoutMs;
    return r;
}

// Starts from get(), so the timeout and the other fields keep the same defaults.
eng::Http::Request withBody(std::string method, std::string url, std::string body,
                            eng::Http::Headers headers = {}) {
    eng::Http::Request r = get(std::move(url));
    r.method = std::move(method);
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// A TCP socket on 127.0.0.1 that listens but never answers: connections are
// accepted by the kernel and then nothing comes back.
class SilentPort {
public:
    // The zeroed address leaves the port at 0, which lets the kernel pick a free one; getsockname
    // then reads back which. Nothing ever calls accept, so a client connects through the backlog
    // and waits.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            throw std::runtime_error("cannot open a loopback socket");
        }
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { close(); }
    // Can be called twice: fd_ becomes -1, so the destructor does not close a descriptor number
    // that may have been reused after an explicit close.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Each test gets its own fixture object, so the server, its port and the letGo_ flag start fresh.
// Handlers run on server threads while the test body runs on the main one; heldMu_ guards the only
// fixture state both sides change or wait on.
class HttpTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite. The variables are removed for the whole
    // process and not put back.
    static void SetUpTestSuite() {
        // Loopback only: a proxy from the environment must not take these.
        for (const char* v :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"}) {
            unsetenv(v);
        }
    }

    void SetUp() override {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("X-Test", "yes");
            res.set_content("hello", "text/plain");
        });
        // Joins the parts with '|', so one string comparison covers method, both headers and body.
        server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            std::string out = req.method + "|" + req.get_header_value("Authorization") + "|" +
                              req.get_header_value("Content-Type") + "|" + req.body;
            res.set_content(out, "text/plain");
        });
        server_.Put("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + "|" + req.body, "text/plain");
        });
        server_.Get("/fail", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("boom", "text/plain");
        });
        server_.Get("/garbage", [](const httplib::Request&, httplib::Response& res) {
            // The explicit size is needed because the data starts with a NUL; as a C string it
            // would be empty. sizeof gives 12: two raw bytes, nine characters and the closing NUL.
            res.set_content(std::string(kGarbage, sizeof kGarbage), "application/json");
        });
        server_.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/hello");
        });
        server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/hostname");
        });
        server_.Get("/json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"ts": 1714640400, "list": [1, 2]})", "application/json");
        });
        // The brackets balance, so this is valid JSON, 600 levels deep. Only the depth limit can
        // refuse it.
        server_.Get("/deep", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(600, '[') + std::string(600, ']'), "application/json");
        });
        // 100 KB, announced or streamed without a length.
        server_.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'b'), "text/plain");
        });
        server_.Get("/big-stream", [](const httplib::Request&, httplib::Response& res) {
            // Chunked replies carry no Content-Length, so a client learns the size only by
            // counting. Ten parts of 10,000 bytes match the size of /big.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                const std::string part(10000, 's');
                for (int i = 0; i < 10; ++i) sink.write(part.data(), part.size());
                sink.done();
                return true;
            });
        });
        // 1.5 MiB sent at once, then the reply stays open until the test lets it end.
        server_.Get("/held", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [this](size_t, httplib::DataSink& sink) {
                                                 const std::string part(512u << 10, 'h');
                                                 for (int i = 0; i < 3; ++i)
                                                     sink.write(part.data(), part.size());
                                                 // This blocks a server thread with the reply
                                                 // unfinished. The predicate covers a letGo() that
                                                 // came before the wait as well as spurious wakeups.
                                                 std::unique_lock<std::mutex> lock(heldMu_);
                                                 heldWake_.wait(lock, [this] { return letGo_; });
                                                 sink.done();
                                                 return true;
                                             });
        });
        // Binding before the thread starts makes the port known at once, and connections have
        // somewhere to go.
        port_ = server_.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port_, 0);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Waits about 2 s at most. stop() has an effect only on a running server, so tests must
        // not begin earlier.
        for (int i = 0; i < 2000 && !server_.is_running(); ++i) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(server_.is_running());
    }

    // The order matters: a /held handler still waiting would keep its server thread busy, and the
    // join would never return. The joinable check covers a SetUp that failed before starting the
    // thread, since TearDown runs then too.
    void TearDown() override {
        letGo();
        server_.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Polls as a frame loop would until `done` holds or `limit` passes.
    static bool pumpUntil(eng::Http& http, const std::function<bool()>& done,
                          std::chrono::milliseconds limit = 2s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        // The condition is tested before the clock and before polling, so one that already holds
        // returns true without a poll.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            http.poll();
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // One request, pumped to its reply.
    eng::Http::Response fetch(eng::Http::Request req) {
        eng::Http http;
        std::optional<eng::Http::Response> got;
        http.request(std::move(req), [&](const eng::Http::Response& r) { got = r; });
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing reply is
        // recorded here and an empty Response is returned below.
        EXPECT_TRUE(pumpUntil(http, [&] { return got.has_value(); })) << "no reply";
        EXPECT_EQ(http.pending(), 0u);
        return got.value_or(eng::Http::Response{});
    }

    // Header names are case-insensitive in HTTP, and servers differ in how they write them. The
    // first match wins; nullopt means the header is absent, not empty.
    static std::optional<std::string> header(const eng::Http::Response& r,
                                             const std::string& name) {
        for (const auto& [k, v] : r.headers) {
            if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
        }
        return std::nullopt;
    }

    // The flag changes under the mutex, so a handler cannot test it, find it false and then miss
    // the notification. It is never reset: later /held replies end without waiting.
    void letGo() {
        {
            std::lock_guard<std::mutex> lock(heldMu_);
            letGo_ = true;
        }
        heldWake_.notify_all();
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex heldMu_;
    std::condition_variable heldWake_;
    bool letGo_ = false;
};

TEST_F(HttpTest, GoodReplyWithBodyStatusAndHeaders) {
    auto r = fetch(get(url("/hello")));
    EXPECT_FALSE(r.isError) << r.errorText;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
    EXPECT_EQ(header(r, "X-Test"), "yes");
    EXPECT_EQ(header(r, "Content-Type"), "text/plain");

    // After a redirect only the final reply's headers are kept.
    r = fetch(get(url("/to-hello")));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
    // Location belongs to the redirect reply; finding it here would mean headers of both replies
    // were mixed.
    EXPECT_EQ(header(r, "Location"), std::nullopt);
}

TEST_F(HttpTest, SendsMethodHeadersAndBody) {
    // The text holds quotes, colons and spaces, so any re-encoding of the body would show in the
    // echo.
    const std::string json = R"({"name_event":"game: loading","tree_count":3})";
    auto r = fetch(withBody(
        "POST", url("/echo"), json,
        {{"Authorization", "Basic YXBwOnNlY3JldA=="}, {"Content-Type", "application/json"}}));
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "POST|Basic YXBwOnNlY3JldA==|application/json|" + json);

    // A body larger than curl's "Expect: 100-continue" threshold goes straight out.
    const std::string big(200000, 'x');
    r = fetch(withBody("PUT", url("/echo"), big, {{"Content-Type", "application/octet-stream"}}));
    EXPECT_EQ(r.status, 200);
    // The 4 extra bytes are the "PUT|" prefix.
    EXPECT_EQ(r.body.size(), big.size() + 4);
    // A plain truth check, because EXPECT_EQ would print both 200 KB strings on failure.
    EXPECT_TRUE(r.body == "PUT|" + big);
}

// isError means that no usable reply came. Any HTTP status, 404 and 500 included, is a completed
// exchange whose body callers can read.
TEST_F(HttpTest, ErrorStatusIsACompletedReply) {
    auto r = fetch(get(url("/fail")));
    EXPECT_FALSE(r.isError);
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "boom");

    r = fetch(get(url("/no-such-page")));
    EXPECT_FALSE(r.isError);
    EXPECT_EQ(r.status, 404);
}

TEST_F(HttpTest, GarbageBodyIsDeliveredAsIs) {
    auto r = fetch(get(url("/garbage")));
    EXPECT_FALSE(r.isError);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, std::string(kGarbage, sizeof kGarbage));
}

TEST_F(HttpTest, RefusedConnectionIsANetworkError) {
    // Opened and closed just to learn a port number that was free a moment ago, so connecting to
    // it is refused.
    SilentPort closed;
    const int port = closed.port();
    closed.close();  // nothing listens there any more
    auto r = fetch(get("http://127.0.0.1:" + std::to_string(port) + "/check/?ts=1"));
    EXPECT_TRUE(r.isError);
    // Status 0 goes with a network error, as no status line was received.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_NE(r.errorText.find("connect"), std::string::npos) << r.errorText;
}

TEST_F(HttpTest, SilentServerTimesOut) {
    SilentPort silent;
    const auto start = std::chrono::steady_clock::now();
    auto r = fetch(get("http://127.0.0.1:" + std::to_string(silent.port()) + "/", 200));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, 0);
    // Leaving out the first letter matches both "Timeout" and "timeout".
    EXPECT_NE(r.errorText.find("imeout"), std::string::npos) << r.errorText;
    // The bound sits below the 200 ms asked for to allow for timer rounding, yet still rules out
    // an immediate failure.
    EXPECT_GE(took, 150ms);
}

TEST_F(HttpTest, OnlyHttpAndHttpsAreSentAndBadRequestsFailThroughTheCallback) {
    // If a bad request did go out to this port, it would hang there and not fail within the single
    // poll below.
    SilentPort silent;
    const std::string local = "127.0.0.1:" + std::to_string(silent.port());
    // Covers other schemes, a missing scheme, an empty URL, line breaks in URL and header value,
    // and spaces in method and header name. A line break that got through would end the line early
    // and add a header of its own.
    const eng::Http::Request refused[] = {
        get("ftp://" + local + "/"),
        get("file:///etc/hostname"),
        get(local + "/no-scheme"),
        get(""),
        get("http://" + local + "/a\r\nX-Injected: 1"),
        withBody("GE T", "http://" + local + "/", ""),
        withBody("GET", "http://" + local + "/", "", {{"X-Token", "a\r\nX-Injected: 1"}}),
        withBody("GET", "http://" + local + "/", "", {{"Bad Name", "v"}}),
    };
    for (const auto& req : refused) {
        eng::ScopedLogCapture logs;
        eng::Http http;
        std::optional<eng::Http::Response> got;
        // request() only queues the failure. The caller thus has its id back before the callback
        // can run, the same as for a request that is sent.
        http.request(req, [&](const eng::Http::Response& r) { got = r; });
        EXPECT_FALSE(got) << "never called from inside request(): " << req.url;
        http.poll();
        ASSERT_TRUE(got) << req.url;
        EXPECT_TRUE(got->isError) << req.url;
        EXPECT_EQ(got->status, 0);
        EXPECT_FALSE(got->errorText.empty());
        EXPECT_TRUE(logs.contains("not sent")) << req.url;
        // The refused URL or header may itself contain line breaks, which must not reach the log
        // raw.
        EXPECT_EQ(logs.lines()[0].find('\n'), std::string::npos) << "log line stays one line";
    }

    // A redirect to another scheme is not followed.
    auto r = fetch(get(url("/to-file")));
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, 0);
}

TEST_F(HttpTest, ThrowingCallbackGoesToTheHookAndTheNextReplyStillArrives) {
    eng::Http http;
    std::vector<std::pair<std::string, std::string>> reported;
    // The hook takes both strings by value, so they can be moved into the list.
    http.setErrorHook([&](std::string message, std::string trace) {
        reported.emplace_back(std::move(message), std::move(trace));
    });
    int delivered = 0;
    http.request(get(url("/hello?token=secret")), [&](const eng::Http::Response&) {
        throw std::runtime_error("bad reply handler");
    });
    // An int is no std::exception and has no message, which is why it is reported as "unknown
    // exception".
    http.request(get(url("/fail")), [&](const eng::Http::Response&) { throw 42; });
    http.request(get(url("/garbage")), [&](const eng::Http::Response&) { ++delivered; });

    // Requests whose callback threw must leave the pending count too, or this would run into its
    // limit.
    ASSERT_TRUE(pumpUntil(http, [&] { return http.pending() == 0; }));
    EXPECT_EQ(delivered, 1);
    ASSERT_EQ(reported.size(), 2u);
    // The replies may finish in any order, so the reports are sorted by message before they are
    // compared by position.
    std::sort(reported.begin(), reported.end());
    EXPECT_EQ(reported[0].first, "bad reply handler");
    // The trace names the method and the URL, cut off before the '?'.
    EXPECT_NE(reported[0].second.find("GET " + url("/hello")), std::string::npos)
        << reported[0].second;
    EXPECT_EQ(reported[0].second.find("secret"), std::string::npos)
        << "queries stay out of reports";
    EXPECT_EQ(reported[1].first, "unknown exception");

    // Without a hook the failure is logged.
    eng::Http plain;
    eng::ScopedLogCapture logs;
    plain.request(get(url("/hello")),
                  [](const eng::Http::Response&) { throw std::runtime_error("oops"); });
    // The exception must not escape poll(), which would end the test here.
    ASSERT_TRUE(pumpUntil(plain, [&] { return plain.pending() == 0; }));
    EXPECT_TRUE(logs.contains("oops"));
}

TEST_F(HttpTest, CancelledRequestNeverCallsBack) {
    eng::Http http;
    bool firstCalled = false;
    bool secondCalled = false;
    const auto first =
        http.request(get(url("/hello")), [&](const eng::Http::Response&) { firstCalled = true; });
    http.request(get(url("/hello")), [&](const eng::Http::Response&) { secondCalled = true; });
    // 0 is not a valid id, so callers can use it for "no request".
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(http.cancel(first));
    // The second cancel returns false because the id is no longer known.
    EXPECT_FALSE(http.cancel(first));
    // Waiting for the second reply gives the first one the same chance to arrive wrongly.
    ASSERT_TRUE(pumpUntil(http, [&] { return secondCalled; }));
    EXPECT_FALSE(firstCalled);

    // A callback can cancel a reply that finished in the same poll.
    std::vector<eng::Http::Id> ids;
    int calls = 0;
    // Cancels every id, its own included, which must be harmless while that callback is running.
    auto cb = [&](const eng::Http::Response&) {
        ++calls;
        for (auto id : ids) http.cancel(id);
    };
    ids.push_back(http.request(get("ftp://x/"), cb));
    ids.push_back(http.request(get("ftp://y/"), cb));
    // Both refused requests are due in this one poll. The first callback cancels the second, so
    // poll() has to check again before each delivery.
    http.poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(http.pending(), 0u);
}

TEST_F(HttpTest, DestroyingWithRequestsInFlightCallsNothing) {
    SilentPort silent;
    bool called = false;
    {
        // The inner scope destroys Http while `called` is still alive, so a callback run by the
        // destructor would be noticed.
        eng::Http http;
        for (int i = 0; i < 3; ++i) {
            http.request(get("http://127.0.0.1:" + std::to_string(silent.port()) + "/"),
                         [&](const eng::Http::Response&) { called = true; });
        }
        // Let the transfers connect and wait on the silent server.
        for (int i = 0; i < 20; ++i) {
            http.poll();
            std::this_thread::sleep_for(1ms);
        }
        // And one refused request whose failure waits for the next poll.
        http.request(get("ftp://waiting/"), [&](const eng::Http::Response&) { called = true; });
        // Three transfers under way plus the refused one, which counts as pending until its
        // failure is delivered.
        EXPECT_EQ(http.pending(), 4u);
    }
    EXPECT_FALSE(called);

    // A callback may destroy its Http: the rest of that poll is dropped.
    auto owned = std::make_unique<eng::Http>();
    int calls = 0;
    // Destroys the object whose poll() is still on the stack, so poll() must not touch a member
    // after this callback returns.
    auto cb = [&](const eng::Http::Response&) {
        ++calls;
        owned.reset();
    };
    owned->request(get("ftp://a/"), cb);
    owned->request(get("ftp://b/"), cb);
    owned->poll();
    // The second failure was due in the same poll but went with its owner.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(owned, nullptr);
}

TEST_F(HttpTest, RepliesComeOnlyFromPollOnTheCallingThread) {
    eng::Http http;
    // Compared in each callback to show that replies are not delivered from a worker thread.
    const auto self = std::this_thread::get_id();
    int calls = 0;
    for (int i = 0; i < 8; ++i) {
        http.request(get(url("/hello")), [&](const eng::Http::Response& r) {
            EXPECT_EQ(std::this_thread::get_id(), self);
            EXPECT_EQ(r.body, "hello");
            ++calls;
        });
    }
    // Long enough for loopback replies to come in, had anything been delivering them without a
    // poll.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(calls, 0) << "nothing arrives between polls";
    ASSERT_TRUE(pumpUntil(http, [&] { return calls == 8; }));
}

// A request says how large a reply it expects; a larger one fails, whether its length was
// announced or not, and holds nothing once delivered.
TEST_F(HttpTest, AReplyLargerThanTheRequestExpectsFails) {
    // Both routes send 100,000 bytes; one announces the length, the other does not, so the limit
    // cannot rest on Content-Length alone.
    for (const char* path : {"/big", "/big-stream"}) {
        SCOPED_TRACE(path);
        auto req = get(url(path));
        req.maxBodyBytes = 4096;
        auto r = fetch(req);
        EXPECT_TRUE(r.isError);
        EXPECT_EQ(r.status, 0);
        // The part received before the limit was passed is discarded, not handed over as a short
        // body.
        EXPECT_TRUE(r.body.empty());
        EXPECT_NE(r.errorText.find("larger than 4096 bytes"), std::string::npos) << r.errorText;

        // The limit is inclusive: a body of exactly 100,000 bytes is accepted.
        req.maxBodyBytes = 100000;
        r = fetch(req);
        EXPECT_FALSE(r.isError) << r.errorText;
        EXPECT_EQ(r.body.size(), 100000u);
    }
    // fetch() hides its Http, so this one is kept in view to read heldBytes() after delivery.
    eng::Http http;
    bool done = false;
    auto req = get(url("/big"));
    req.maxBodyBytes = 4096;
    http.request(req, [&](const eng::Http::Response&) { done = true; });
    ASSERT_TRUE(pumpUntil(http, [&] { return done; }));
    EXPECT_EQ(http.heldBytes(), 0u);
}

// Replies under way together hold at most what their Http allows (64 MiB in the game): of three
// replies of 1.5 MiB that have not ended, under 4 MiB, one fails; the others arrive whole once
// their server ends them.
TEST_F(HttpTest, RepliesUnderWayHoldNoMoreThanTheirCommonLimit) {
    // The limit is 4,194,304 bytes. Two replies of 1,572,864 hold 3,145,728 and fit; a third would
    // bring 4,718,592, so exactly one has to fail.
    eng::Http http(4u << 20);
    std::vector<eng::Http::Response> got;
    for (int i = 0; i < 3; ++i)
        http.request(get(url("/held"), 30000),
                     [&](const eng::Http::Response& r) { got.push_back(r); });
    // The replies stay open on the server, so the single callback so far can only be the failure.
    ASSERT_TRUE(pumpUntil(
        http, [&] { return got.size() == 1; }, 60s));
    EXPECT_TRUE(got[0].isError);
    EXPECT_NE(got[0].errorText.find("would hold more than"), std::string::npos) << got[0].errorText;
    // Must come after the failure: a reply that ended earlier would be delivered and give its
    // share back, and the three might then never exceed the limit together.
    letGo();
    ASSERT_TRUE(pumpUntil(
        http, [&] { return got.size() == 3; }, 60s));
    EXPECT_EQ(http.heldBytes(), 0u);
    // Starts at 1 because got[0] is the reply that failed.
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_FALSE(got[i].isError) << got[i].errorText;
        EXPECT_EQ(got[i].body.size(), 3u * (512u << 10));
    }
}

// A reply asked for as JSON arrives decoded, in the callback on the calling thread; one that is
// not JSON, or nested too deep, arrives with its body and no value.
TEST_F(HttpTest, AJsonReplyArrivesDecodedAndAnythingElseWithItsBodyOnly) {
    // decode is what the request asks for and json whether a value is expected. The same /json
    // reply appears with both settings, so a value must come from the request's wish and not from
    // the content type.
    struct Case {
        const char* path;
        bool decode;
        bool json;
    };
    const auto self = std::this_thread::get_id();
    for (const Case& c :
         {Case{"/json", true, true}, Case{"/json", false, false}, Case{"/garbage", true, false},
          Case{"/deep", true, false}, Case{"/fail", true, false}}) {
        SCOPED_TRACE(c.path);
        eng::Http http;
        std::optional<eng::Http::Response> got;
        auto req = get(url(c.path));
        req.decodeJson = c.decode;
        http.request(req, [&](const eng::Http::Response& r) {
            EXPECT_EQ(std::this_thread::get_id(), self);
            got = r;
        });
        ASSERT_TRUE(pumpUntil(http, [&] { return got.has_value(); }));
        // Failing to decode is not a network error; the caller tells it from the missing json
        // value.
        EXPECT_FALSE(got->isError);
        EXPECT_FALSE(got->body.empty());
        EXPECT_EQ(got->json != nullptr, c.json);
        if (c.json) {
            EXPECT_EQ((*got->json)["list"], eng::Json({1, 2}));
        }
    }

    // Each of many replies comes once, decoded when asked; a cancelled one never comes.
    eng::Http http;
    std::vector<std::string> order;
    for (int i = 0; i < 6; ++i) {
        // Even numbers ask for /json with decoding and odd ones for /hello without, so both kinds
        // are under way together.
        auto req = get(url(i % 2 ? "/hello" : "/json"));
        req.decodeJson = i % 2 == 0;
        // i is captured by value because the callbacks run after the loop has ended, when a
        // reference to it would dangle.
        http.request(req, [&, i](const eng::Http::Response& r) {
            order.push_back(std::to_string(i) + (r.json ? " json" : " text"));
        });
    }
    const auto dropped = http.request(
        get(url("/json")), [&](const eng::Http::Response&) { order.emplace_back("cancelled"); });
    http.cancel(dropped);
    // Waiting for an empty queue as well leaves no request that could still add a seventh entry.
    ASSERT_TRUE(pumpUntil(http, [&] { return order.size() == 6 && http.pending() == 0; }));
    // Replies may complete in any order; sorting shows that each number came exactly once.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"0 json", "1 text", "2 json", "3 text", "4 json",
                                               "5 text"}));
}

}  // namespace

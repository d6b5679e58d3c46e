// What a large game-server reply costs the game thread: the time spent inside Http::poll() (the
// frame's share of the network) from the request to the reply's callback, for a JSON reply of
// 1 MiB (about the largest the client expects: the consent region's configuration). The reply is
// decoded on the decoding thread, or parsed in the callback as the frame did before.
// "longest_poll_ms" is the longest single poll; "held_MiB" what the client held at its peak.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "engine/io/json.h"
#include "engine/net/http.h"

namespace {

// A loopback server that answers every request with the same JSON body.
class FixedServer {
public:
    explicit FixedServer(std::size_t bytes) {
        std::string body = "{\"is_request_in_eea_or_unknown\": false, \"vendors\": [";
        for (int i = 0; body.size() + 64 < bytes; ++i)
            body += (i ? ", " : "") + std::string("{\"id\": ") + std::to_string(i) +
                    ", \"name\": \"vendor number " + std::to_string(i) + "\"}";
        body += "]}";
        reply_ = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~FixedServer() {
        stop_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::size_t bytes() const { return reply_.size(); }

private:
    void serve() {
        while (!stop_) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<std::size_t>(n));
            }
            for (std::size_t at = 0; at < reply_.size();) {
                const ssize_t n = ::write(c, reply_.data() + at, reply_.size() - at);
                if (n <= 0) break;
                at += static_cast<std::size_t>(n);
            }
            ::close(c);
        }
    }
    std::string reply_;
    int fd_ = -1, port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void replies(benchmark::State& state, std::size_t bytes, bool offThread) {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(v);
    FixedServer server(bytes);
    eng::Http http;
    double longest = 0, held = 0;
    for (auto _ : state) {
        eng::Http::Request req;
        req.url = server.url();
        req.maxBodyBytes = bytes + 4096;
        req.decodeJson = offThread;
        bool done = false;
        http.request(req, [&](const eng::Http::Response& r) {
            bool eea = true;
            if (offThread) {
                eea = !r.json || eng::getBool(*r.json, "is_request_in_eea_or_unknown") != false;
            } else if (auto j = eng::parseJson(r.body, "bench reply")) {
                eea = eng::getBool(*j, "is_request_in_eea_or_unknown") != false;
            }
            benchmark::DoNotOptimize(eea);
            done = true;
        });
        double inPoll = 0;
        while (!done) {
            const auto t0 = std::chrono::steady_clock::now();
            http.poll();
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            inPoll += ms;
            longest = std::max(longest, ms);
            held = std::max(held, static_cast<double>(http.heldBytes()) / (1 << 20));
            // A frame's pace between polls.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        state.SetIterationTime(inPoll / 1000);
    }
    state.counters["longest_poll_ms"] = longest;
    state.counters["held_MiB"] = held;
}

void BM_Reply1MiBDecodedOffThread(benchmark::State& s) { replies(s, 1u << 20, true); }
void BM_Reply1MiBParsedInTheFrame(benchmark::State& s) { replies(s, 1u << 20, false); }

}  // namespace

BENCHMARK(BM_Reply1MiBDecodedOffThread)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reply1MiBParsedInTheFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

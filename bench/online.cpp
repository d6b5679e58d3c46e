// The frame cost of the game-server client: one headless frame of the busy scene of bench_frame
// (5,050 objects, 500 transitions, 200 timers) while the client has no request under way, and
// while 50 requests wait on a server that accepts and never answers (the frame polls every
// transfer without waiting for any). "longest_us" is the longest single frame of the run.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/runtime/engine.h"
#include "game/gdpr/network_check.h"
#include "game/ql.h"

namespace {

// A loopback port that listens and never answers.
struct SilentPort {
    int fd = -1, port = 0;
    SilentPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 128) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            std::abort();
        port = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd); }
};

void frames(benchmark::State& state, int inFlight) {
    for (const char* v : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"}) unsetenv(v);
    eng::ScopedLogCapture quiet;
    SilentPort silent;
    eng::Engine e;
    // The module reads the registry's own settings record.
    ql::RegistryScope reg;
    *reg.registry().unsavedSettings = {{"start_count", 3}, {"layer", {{"tree_count", 4}}}};
    ql::ServerSettings s;
    s.base = "http://127.0.0.1:" + std::to_string(silent.port);
    s.password = "Q7hY2kLm9Pz3Xc5Vb8Nw1Rt4Gs6Dj0Fa";
    s.appID = "com.quellorn.game";
    s.pollTimeoutMs = 3600000;
    s.requestTimeoutMs = 3600000;
    std::vector<eng::ObjectPtr> leaves;
    for (int g = 0; g < 50; ++g) {
        auto outer = eng::newGroup(&e.stage());
        for (int h = 0; h < 4; ++h) {
            auto inner = eng::newGroup(outer.get());
            inner->rotation = h * 5;
            for (int i = 0; i < 24; ++i)
                leaves.push_back(eng::newRect(inner.get(), i * 3, h * 7, 8, 8));
        }
    }
    for (int i = 0; i < 500; ++i) {
        eng::TransitionParams p;
        p.time = 1e9;
        p.props.x = 500;
        e.transitions().to(leaves[static_cast<size_t>(i) * 9], p);
    }
    for (int i = 0; i < 200; ++i)
        e.timers().performWithDelay(
            16 + i, [](eng::TimerEvent&) {}, 0);

    std::unique_ptr<ql::network_check> nw;
    if (inFlight > 0) {
        nw = std::make_unique<ql::network_check>(e, s);
        for (int i = 1; i < inFlight; ++i) nw->pushEvent("bench: event " + std::to_string(i));
    }
    // Let every connection open before measuring.
    for (int i = 0; i < 30; ++i) e.step(1000.0 / 60);
    double longest = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        e.step(1000.0 / 60);
        benchmark::DoNotOptimize(e.render().vertices.data());
        longest = std::max(longest, std::chrono::duration<double, std::micro>(
                                        std::chrono::steady_clock::now() - t0)
                                        .count());
    }
    state.counters["in_flight"] = static_cast<double>(e.http().pending());
    state.counters["longest_us"] = longest;
}

void BM_FrameIdle(benchmark::State& state) { frames(state, 0); }
void BM_FrameWith50RequestsInFlight(benchmark::State& state) { frames(state, 50); }

}  // namespace

BENCHMARK(BM_FrameIdle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameWith50RequestsInFlight)->Unit(benchmark::kMicrosecond);

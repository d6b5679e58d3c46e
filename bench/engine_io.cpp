// Costs of the engine's file, digest and network primitives that a save or a
// frame pays: one atomic save of a settings-sized record, its digest, its JSON
// round trip, and the per-frame poll of the HTTP client.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/io/digest.h"
#include "engine/io/files.h"
#include "engine/io/json.h"
#include "engine/net/http.h"

namespace {

// About the size and shape of a settings record late in a game.
eng::Json sampleRecord() {
    eng::Json rec = {{"musicOn", true}, {"start_count", 42}, {"candy_for_lack_of", "123456789012"}};
    for (int i = 0; i < 60; ++i) {
        rec["buddys"].push_back({{"type", "pok" + std::to_string(i % 24 + 1)},
                                 {"level", i % 10 + 1},
                                 {"x", i * 13},
                                 {"y", i * 7},
                                 {"dress", {{"glasses", false}, {"hat_1", i % 3 == 0}}}});
    }
    return rec;
}

void BM_WriteFileAtomic(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("quellorn-bench-io-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string text = eng::dumpJson(sampleRecord());
    for (auto _ : state)
        benchmark::DoNotOptimize(eng::writeFileAtomic(dir / "settings.json", text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteFileAtomic)->Unit(benchmark::kMicrosecond);

void BM_Md5OfSaveText(benchmark::State& state) {
    const std::string text = eng::dumpJson(sampleRecord());
    for (auto _ : state) benchmark::DoNotOptimize(eng::md5Hex(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Md5OfSaveText)->Unit(benchmark::kMicrosecond);

void BM_JsonParseAndDump(benchmark::State& state) {
    const std::string text = eng::dumpJson(sampleRecord());
    for (auto _ : state) {
        auto v = eng::parseJson(text);
        benchmark::DoNotOptimize(eng::dumpJson(*v));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_JsonParseAndDump)->Unit(benchmark::kMicrosecond);

// What every frame pays when nothing is in flight.
void BM_HttpPollIdle(benchmark::State& state) {
    eng::Http http;
    for (auto _ : state) http.poll();
}
BENCHMARK(BM_HttpPollIdle);

// And while requests wait on a server that has not answered yet (a loopback
// socket that listens and never replies).
void BM_HttpPollWaiting(benchmark::State& state) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        state.SkipWithError("no loopback socket");
        return;
    }
    eng::Http http;
    eng::Http::Request req;
    req.url = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/check/?ts=1";
    req.timeoutMs = 600000;
    for (int64_t i = 0; i < state.range(0); ++i)
        http.request(req, [](const eng::Http::Response&) {});
    for (int i = 0; i < 50; ++i) http.poll();  // connected and waiting
    for (auto _ : state) http.poll();
    ::close(fd);
}
BENCHMARK(BM_HttpPollWaiting)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace

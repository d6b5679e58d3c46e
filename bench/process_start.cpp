// The whole process as a player's launch pays it, timed from outside: `quellorn --headless
// --seconds 0` started and waited for, including the loading of its shared libraries, the sixteen
// start-up steps, the exit save and the process teardown. The save files lie in a folder in
// memory (/dev/shm where there is one), so the disk's synchronisations are not counted; the
// second case puts them in the temporary folder on disk, where each launch also waits for the
// six synchronisations of the exit save.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path documents(bool onDisk) {
    std::error_code ec;
    fs::path base = !onDisk && fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm")
                                                                : fs::temp_directory_path();
    fs::path dir = base / ("quellorn-bench-launch-" + std::to_string(::getpid()));
    fs::create_directories(dir, ec);
    return dir;
}

// Runs the game once, its output thrown away; its exit status, or -1 when it did not start.
int launch(const std::string& docs) {
    std::vector<std::string> args = {QL_QUELLORN_BIN, "--headless", "--seconds", "0",
                                     "--documents",   docs};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_HeadlessLaunch(benchmark::State& state) {
    const bool onDisk = state.range(0) != 0;
    const fs::path docs = documents(onDisk);
    if (launch(docs.string()) != 0) {  // the first launch writes the save files
        state.SkipWithError("quellorn did not run");
        return;
    }
    for (auto _ : state) {
        if (launch(docs.string()) != 0) {
            state.SkipWithError("quellorn failed");
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(docs, ec);
}
BENCHMARK(BM_HeadlessLaunch)
    ->ArgName("onDisk")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

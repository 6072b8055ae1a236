// The checker on a whole run: --verify of the run in SHARDFIELD_BENCH_RUN (scripts/bench
// records a ten-minute one with the tests' run_maker), each iteration in a child process
// of its own, as the program and the score server run it: a fresh game, the background
// read, every frame played and checked. Timed from the fork to the child's end; the
// frames per second are the figure the checker is held to (40 000 at least).
#include "bench_support.h"

#include "replay/replay.h"
#include "replay/replay_file.h"
#include "replay/verify.h"
#include "shardfield/setup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace {

uint32_t frames_in(const char *path)
{
    std::vector<unsigned char> data;
    shardfield::replay_contents contents;
    std::string error;
    return shardfield::load_replay(path, data, contents, error) ? contents.end.frames : 0;
}

void verify_run(benchmark::State &state)
{
    const char *path = std::getenv("SHARDFIELD_BENCH_RUN");
    const uint32_t frames = path != nullptr ? frames_in(path) : 0;
    if (frames == 0) {
        state.SkipWithError("SHARDFIELD_BENCH_RUN names no replay (scripts/bench makes one)");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            shardfield::replay_options = {};
            shardfield::replay_options.play_path = path;
            shardfield::replay_options.verify = true;
            shardfield::verify_command(shardfield::background_path(), false);
        }
        int status = 0;
        waitpid(child, &status, 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the run was not verified");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["frames"] = frames;
    state.counters["frames_per_s"] =
        benchmark::Counter(double(frames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

void register_verify_benchmarks()
{
    benchmark::RegisterBenchmark("verify/whole_run", verify_run)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}

}  // namespace bench

// Writing the state file and reading it back, in the temporary HOME the program set.
#include "bench_support.h"

#include "play/world.h"
#include "saved/state_file.h"

#include <benchmark/benchmark.h>

namespace bench {

namespace {

void save_and_load(benchmark::State &state)
{
    // load_state builds the file's path (and clears the scores), then a sound world with
    // nothing pending is set up to go round.
    shardfield::load_state();
    play::game_pending = 0;
    play::score = 1200;
    play::high = 34500;
    play::bullets = {};
    play::asteroids = {};
    play::bits = {};
    if (shardfield::state_path.empty()) {
        state.SkipWithError("no state file path");
        return;
    }
    for (auto _ : state) {
        shardfield::save_state();
        shardfield::load_state();
    }
    if (play::high != 34500)
        state.SkipWithError("the high score did not survive the round trip");
}

}  // namespace

void register_state_benchmarks()
{
    benchmark::RegisterBenchmark("state/save_and_load", save_and_load)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench

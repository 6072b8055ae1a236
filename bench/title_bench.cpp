// A settled title frame: all letters home, the outline at full size, credits, both score
// lines and both menu words shown.
#include "bench_support.h"

#include "play/world.h"
#include "title/title.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace bench {

namespace {

constexpr unsigned title_seed = 12345;
constexpr int max_settle_frames = 1000;  // the logo settles in 82 frames, the outline in 117

struct title_state {
    std::array<title::letter_type, title::logo_length> letters;
    int letters_home, frame, done, quit;
    title::outline_type outline;
};

title_state saved{};

bool settle_title()
{
    // The busiest title: a pending game with a score below the high score shows
    // "CONTINUE" and the score line in every frame.
    play::score = 4321;
    play::high = 98765;
    play::game_pending = 1;
    std::srand(title_seed);
    title::begin_title();
    for (int i = 0; i < max_settle_frames; ++i) {
        if (title::letters_home == title::logo_length && title::outline.zoom == 1)
            break;
        title::title_frame();
    }
    if (title::letters_home != title::logo_length || title::outline.zoom != 1)
        return false;
    saved = {title::letters, title::letters_home, title::frame, title::done, title::quit,
             title::outline};
    return true;
}

// The same frame every iteration: the title state goes back to the settled copy first
// (a few hundred bytes, inside the timing).
void settled_frame(benchmark::State &state)
{
    if (!settle_title()) {
        state.SkipWithError("the title did not settle");
        return;
    }
    for (auto _ : state) {
        title::letters = saved.letters;
        title::letters_home = saved.letters_home;
        title::frame = saved.frame;
        title::done = saved.done;
        title::quit = saved.quit;
        title::outline = saved.outline;
        title::title_frame();
        benchmark::ClobberMemory();
    }
}

}  // namespace

void register_title_benchmarks()
{
    benchmark::RegisterBenchmark("title/settled_frame", settled_frame)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench

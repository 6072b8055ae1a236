// The score table's watch of a game late in a long run: from Return on its entry to the
// game's first frame, the frames before it run unseen as fast as they go. The run is one
// hour of play at 50 frames a second (180 000 frames), recorded here once: game after game
// of a ship under thrust that never turns nor fires, brought back at once after each
// crash, with the title between them; the entry is the last game over in it.
#include "bench_support.h"

#include "play/input.h"
#include "play/window.h"
#include "replay/games.h"
#include "replay/replay.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

namespace {

constexpr uint32_t hour_of_frames = 50 * 60 * 60;
constexpr uint32_t key_every = 50;  // N (a new game, on the title), Shift and Up (held, in play)

std::string hour_path;                   // the recorded hour, "" until recorded
std::vector<shardfield::run_game> games;  // its games over
play::event_hooks recorder;              // the recorder's hooks, which the script wraps
uint32_t passes = 0;

void push_key(SDLKey key)
{
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
}

void scripted_pass_begins()
{
    ++passes;
    if (passes % key_every == 0) {
        push_key(SDLK_n);       // nothing in play
        push_key(SDLK_LSHIFT);  // nothing on the title
        push_key(SDLK_UP);
    }
    if (passes == hour_of_frames) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    recorder.pass_begins();
}

bool record_the_hour()
{
    if (!hour_path.empty())
        return true;
    const std::string path = std::string(std::getenv("HOME")) + "/hour.sfr";
    shardfield::replay_options.record_path = path;
    unsigned int seed = 2027;
    shardfield::prepare_replay(seed);
    std::srand(seed);
    shardfield::start_run();
    recorder = play::current_event_hooks();
    play::event_hooks hooks = recorder;
    hooks.pass_begins = scripted_pass_begins;
    play::set_event_hooks(hooks);
    shardfield::follow_games([](const shardfield::run_game &game) { games.push_back(game); });
    play::unpaced = 1;
    shardfield::run_loops();
    shardfield::stop_following_games();
    shardfield::close_recording();
    const bool saved = shardfield::end_recording();
    shardfield::forget_replays();
    if (!saved || games.empty())
        return false;
    hour_path = path;
    return true;
}

void watch_after_an_hour(benchmark::State &state)
{
    if (!record_the_hour()) {
        state.SkipWithError("the hour could not be recorded");
        return;
    }
    const shardfield::run_game &last = games.back();
    state.counters["first_frame"] = last.first_frame;
    state.counters["games"] = double(games.size());
    for (auto _ : state) {
        // Stopped verified with the game's first frame, the one shown first.
        const shardfield::watch_outcome outcome =
            shardfield::play_inside_run(hour_path, {last.first_frame, last.first_frame, true});
        if (outcome.result != shardfield::watch_result::verified) {
            state.SkipWithError("the hour did not play back verified");
            return;
        }
    }
}

}  // namespace

void register_scores_benchmarks()
{
    benchmark::RegisterBenchmark("scores/watch_after_an_hour", watch_after_an_hour)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

}  // namespace bench

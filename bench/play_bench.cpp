// The worst play frame without the flip: 20 size-4 asteroids, 5 bullets, 50 debris
// particles, the "LEVEL %d" message at size 40 and the "GAME OVER" text at size 100 over
// the background, updated and drawn. Every iteration draws the same frame; with the
// picture's digest kept and while recorded, it shows what a replay's checks cost.
#include "bench_support.h"

#include "play/game.h"
#include "play/world.h"
#include "render/digest.h"
#include "render/target.h"
#include "replay/proof.h"
#include "replay/replay.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench {

namespace {

constexpr unsigned layout_seed = 4242;  // the asteroids' outlines and the debris
constexpr unsigned frame_seed = 777;    // the frame's own draws (spark and text colours)

// Everything a play frame reads or writes.
struct world_copy {
    int32_t x, y, xm, ym, angle, player_alive, player_die_timer;
    int32_t score, high, level, lives, game_pending, text_zoom;
    char zoom_str[play::zoom_str_size];
    std::array<play::bullet_type, play::max_bullets> bullets;
    std::array<play::asteroid_type, play::max_asteroids> asteroids;
    std::array<play::bit_type, play::max_bits> bits;
    int32_t frame_count, live_asteroids, done, quit;
    int32_t turn_left, turn_right, thrust, force_respawn;
};

world_copy saved{};

// The C library's generator as each frame starts. std::srand(frame_seed) would put it
// there too, but glibc's srand steps the generator 310 times, some 0.4 us, which is no part
// of a play frame. The generator draws from a state array of ours instead (initstate, with
// the 128 bytes srand's own state has, so the draws are srand's), and the array's bytes as
// they were after seeding are put back before each frame. glibc keeps an array's position
// in the array's first word only while another array is in use: hence the switch to the
// spare one before each copy and back to the live one after it.
alignas(8) char live_generator[128];
alignas(8) char spare_generator[128];
alignas(8) char seeded_generator[128];

void seed_frames()
{
    initstate(frame_seed, spare_generator, sizeof spare_generator);
    initstate(frame_seed, live_generator, sizeof live_generator);
    setstate(spare_generator);
    std::memcpy(seeded_generator, live_generator, sizeof live_generator);
    setstate(live_generator);
}

void reseed_frame()
{
    setstate(spare_generator);
    std::memcpy(live_generator, seeded_generator, sizeof live_generator);
    setstate(live_generator);
}

void save_world()
{
    using namespace play;
    saved = {x, y, xm, ym, angle, player_alive, player_die_timer,
             score, high, level, lives, game_pending, text_zoom,
             {}, bullets, asteroids, bits,
             frame_count, live_asteroids, done, quit,
             turn_left, turn_right, thrust, force_respawn};
    std::memcpy(saved.zoom_str, zoom_str, sizeof zoom_str);
}

void restore_world()
{
    using namespace play;
    x = saved.x;
    y = saved.y;
    xm = saved.xm;
    ym = saved.ym;
    angle = saved.angle;
    player_alive = saved.player_alive;
    player_die_timer = saved.player_die_timer;
    score = saved.score;
    high = saved.high;
    level = saved.level;
    lives = saved.lives;
    game_pending = saved.game_pending;
    text_zoom = saved.text_zoom;
    std::memcpy(zoom_str, saved.zoom_str, sizeof zoom_str);
    bullets = saved.bullets;
    asteroids = saved.asteroids;
    bits = saved.bits;
    frame_count = saved.frame_count;
    live_asteroids = saved.live_asteroids;
    done = saved.done;
    quit = saved.quit;
    turn_left = saved.turn_left;
    turn_right = saved.turn_right;
    thrust = saved.thrust;
    force_respawn = saved.force_respawn;
}

// The ship has just lost its last life, so nothing can touch it and the game-over text
// starts at its largest. The asteroids stand in a grid right of x 130 (their boxes reach
// 40 pixels), the bullets fly slowly near the left edge, so nothing is hit; the top and
// bottom rows and the right column stick out over the edges and add wrap-around copies.
void lay_out_worst_frame()
{
    using namespace play;
    game_pending = 0;
    begin_game();
    std::srand(layout_seed);

    player_alive = 0;
    lives = 0;
    player_die_timer = 101;  // counted down to 100 before the overlay draws
    score = 123400;
    high = 250000;
    level = 3;
    std::snprintf(zoom_str, sizeof zoom_str, "LEVEL %d", int(level));
    // Frame 4 is even, so the message shrinks to 40 before it is drawn, and a multiple
    // of 4, so the asteroids move in it.
    text_zoom = 41;
    frame_count = 3;

    bullets = {};
    asteroids = {};
    bits = {};
    constexpr int columns[] = {130, 215, 300, 385, 470};
    constexpr int rows[] = {30, 100, 170, 240};
    for (int row : rows)
        for (int column : columns)
            add_asteroid(column, row, 1, -1, 4);
    for (int i = 0; i < max_bullets; ++i)
        bullets[i] = {40, 20, 30 + 50 * i, 2, 1};
    for (int i = 0; i < max_bits; ++i) {
        const int bx = std::rand() % playfield_width;
        const int by = std::rand() % playfield_height;
        const int bxm = std::rand() % 12 - 4;
        const int bym = std::rand() % 12 - 4;
        bits[i] = {10, bx, by, bxm, bym};
    }
    save_world();
    seed_frames();
}

uint64_t screen_checksum()
{
    const SDL_Surface *s = render::screen;
    uint64_t sum = 1469598103934665603ull;
    for (int y = 0; y < s->h; ++y) {
        const Uint8 *row = static_cast<const Uint8 *>(s->pixels) + y * s->pitch;
        for (int i = 0; i < s->w * 2; ++i)
            sum = (sum ^ row[i]) * 1099511628211ull;
    }
    return sum;
}

void one_frame()
{
    restore_world();
    reseed_frame();
    play::game_frame();
}

// Checks that the frame is the one meant: nothing hit, nothing over, and the same pixels
// every time. Returns the reason it is not, or null.
const char *check_frame()
{
    using namespace play;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    one_frame();
    const uint64_t first = screen_checksum();
    if (live_asteroids != max_asteroids || done || text_zoom != 40 || player_die_timer != 100)
        return "the frame is not the worst case";
    for (int i = 0; i < max_asteroids; ++i)
        if (!asteroids[i].alive || asteroids[i].size != 4)
            return "an asteroid was hit";
    for (const bullet_type &b : bullets)
        if (b.timer != 39)
            return "a bullet hit something";
    for (const bit_type &b : bits)
        if (b.timer != 9)
            return "the debris is not all drawn";
    clear_screen(0);
    one_frame();
    if (screen_checksum() != first)
        return "two iterations drew different frames";
    // The frame srand(frame_seed) gives: the generator's reset draws the same numbers.
    clear_screen(0);
    restore_world();
    std::srand(frame_seed);
    play::game_frame();
    const bool same_as_srand = screen_checksum() == first;
    seed_frames();
    if (!same_as_srand)
        return "the generator's reset does not draw what srand gives";
    return nullptr;
}

void worst_frame(benchmark::State &state)
{
    lay_out_worst_frame();
    if (const char *fault = check_frame()) {
        state.SkipWithError(fault);
        return;
    }
    // The world goes back to the saved copy (about 2.7 KB) and the generator to its seeded
    // state inside the timing; see play/world_restore for what that costs.
    for (auto _ : state) {
        one_frame();
        benchmark::ClobberMemory();
    }
}

// The same frame with the picture's digest kept, as a recording or a playback keeps it:
// what checking the picture every frame costs the frame itself.
void worst_frame_digest(benchmark::State &state)
{
    lay_out_worst_frame();
    if (const char *fault = check_frame()) {
        state.SkipWithError(fault);
        return;
    }
    render::keep_digest(true);
    for (auto _ : state) {
        one_frame();
        benchmark::ClobberMemory();
    }
    render::keep_digest(false);
}

// The same frame while the run is recorded: the events through the recorder, the world's
// check after the frame and, every 250th frame, the frame's; into a file under HOME, which
// the recording's end writes and the benchmark then removes.
void worst_frame_recording(benchmark::State &state)
{
    lay_out_worst_frame();
    if (const char *fault = check_frame()) {
        state.SkipWithError(fault);
        return;
    }
    const std::string path = std::string(std::getenv("HOME")) + "/bench.sfr";
    shardfield::replay_options.record_path = path;
    unsigned int seed = frame_seed;
    shardfield::prepare_replay(seed);
    shardfield::start_run();
    lay_out_worst_frame();  // start_run loaded the (empty) state file over it
    for (auto _ : state) {
        one_frame();
        benchmark::ClobberMemory();
    }
    shardfield::end_recording();
    shardfield::forget_replays();
    std::remove(path.c_str());
}

// The two checks alone, on the worst frame's world and pixels.
void world_check(benchmark::State &state)
{
    lay_out_worst_frame();
    one_frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(shardfield::world_hash());
}

void frame_check(benchmark::State &state)
{
    lay_out_worst_frame();
    one_frame();
    for (auto _ : state)
        benchmark::DoNotOptimize(shardfield::frame_hash());
}

void world_restore(benchmark::State &state)
{
    lay_out_worst_frame();
    for (auto _ : state) {
        restore_world();
        reseed_frame();
        benchmark::ClobberMemory();
    }
}

}  // namespace

void register_play_benchmarks()
{
    benchmark::RegisterBenchmark("play/worst_frame", worst_frame)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("play/worst_frame_digest", worst_frame_digest)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("play/worst_frame_recording", worst_frame_recording)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("play/world_check", world_check);
    benchmark::RegisterBenchmark("play/frame_check", frame_check)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("play/world_restore", world_restore);
}

}  // namespace bench

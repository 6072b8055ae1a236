// Fuzz target for the saved-game file: any bytes as ~/.shardfield-state. After load_state
// (the raw read plus the damage check) either every saved value lies in the range the game
// itself produces, or the game was dropped; then a few hundred frames of play and a few of
// the title run on what was loaded, so that a damaged world the check lets through shows
// up as a sanitizer report or a value out of range. Last, whatever play left is saved and
// loaded again: that file must be whole, pass the check and give back the same world, so
// that no state play can reach is lost at the next start.
#include "fuzz_display.h"
#include "play/game.h"
#include "play/world.h"
#include "render/target.h"
#include "saved/state_file.h"
#include "support/events.h"
#include "title/title.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int play_frames = 300;
// A file that left nothing behind (nothing pending, every pool empty: missing, of another
// version, or dropped) starts the same new game as any other such file; a short run covers
// it and leaves the fuzzer's time to the files that did load a world.
constexpr int empty_world_frames = 30;
constexpr int title_frames = 20;
constexpr int field_x = play::playfield_width * play::subpixels;
constexpr int field_y = play::playfield_height * play::subpixels;

std::string home_dir;
std::string state_file;

void remove_home()
{
    unlink(state_file.c_str());
    rmdir(home_dir.c_str());
}

bool within(int64_t value, int64_t low, int64_t high)
{
    return value >= low && value <= high;
}

[[noreturn]] void fail(const char *when, const char *what, int slot = -1)
{
    std::fprintf(stderr, "state_file_fuzz: %s: %s", when, what);
    if (slot >= 0)
        std::fprintf(stderr, " (slot %d)", slot);
    std::fprintf(stderr, "\n");
    std::abort();
}

// What the game needs to index its tables and pools and to walk its loops: positions,
// angles, sizes and outlines, for the ship while a game is pending and for every entry in
// use. Holds after loading and after every frame.
void check_indexing_ranges(const char *when)
{
    using namespace play;
    if (game_pending == 1) {
        if (!within(x, 0, field_x - 1) || !within(y, 0, field_y - 1))
            fail(when, "ship position");
        if (!within(angle, 0, 359))
            fail(when, "ship angle");
    }
    for (int i = 0; i < max_bullets; ++i)
        if (bullets[i].timer > 0 && (!within(bullets[i].x, 0, playfield_width - 1) ||
                                     !within(bullets[i].y, 0, playfield_height - 1)))
            fail(when, "bullet position", i);
    for (int i = 0; i < max_asteroids; ++i) {
        const asteroid_type &a = asteroids[i];
        if (a.alive == 0)
            continue;
        if (a.alive != 1)
            fail(when, "asteroid alive flag", i);
        if (!within(a.size, 1, 4))
            fail(when, "asteroid size", i);
        if (!within(a.x, 0, playfield_width - 1) || !within(a.y, 0, playfield_height - 1))
            fail(when, "asteroid position", i);
        if (!within(a.angle, 0, 359) || !within(a.angle_m, -3, 2))
            fail(when, "asteroid angle or spin", i);
        for (int k = 0; k < render::asteroid_vertices; ++k)
            if (!within(a.shape[k].radius, 0, 2) ||
                !within(a.shape[k].angle, 60 * k, 60 * k + 39))
                fail(when, "asteroid outline", i);
    }
}

// Everything the loaded world must satisfy beyond that: the flags and counters of a game
// the game could have saved, and the lifetimes of the pool entries.
void check_loaded_world()
{
    using namespace play;
    const char *when = "after loading";
    check_indexing_ranges(when);
    if (!within(game_pending, 0, 1))
        fail(when, "game_pending");
    if (game_pending == 1) {
        if (!within(player_alive, 0, 1))
            fail(when, "player_alive");
        if (!within(player_die_timer, 0, 100))
            fail(when, "player_die_timer");
        if (player_alive == 1 && (player_die_timer != 0 || lives < 1))
            fail(when, "a live ship with a die timer running or no life left");
        if (lives < 0 || level < 1 || score < 0)
            fail(when, "lives, level or score");
    }
    for (int i = 0; i < max_bullets; ++i)
        if (bullets[i].timer > 50)
            fail(when, "bullet timer", i);
    for (int i = 0; i < max_bits; ++i)
        if (bits[i].timer > 16)
            fail(when, "debris timer", i);
}

bool world_is_empty()
{
    using namespace play;
    if (game_pending != 0)
        return false;
    for (const bullet_type &b : bullets)
        if (b.timer != 0 || b.x != 0 || b.y != 0 || b.xm != 0 || b.ym != 0)
            return false;
    for (const asteroid_type &a : asteroids)
        if (a.alive != 0)
            return false;
    for (const bit_type &b : bits)
        if (b.timer > 0)
            return false;
    return true;
}

// Everything load_state may fill, back to what a fresh start has.
void clear_world()
{
    shardfield::drop_saved_game();
    play::score = 0;
    play::high = 0;
    play::text_zoom = 0;
    play::zoom_str[0] = '\0';
}

// The saved globals, as one value to compare.
struct saved_world {
    int32_t game_pending, lives, level, player_alive, player_die_timer, score, high;
    int32_t x, y, xm, ym, angle;
    decltype(play::bullets) bullets;
    decltype(play::asteroids) asteroids;
    decltype(play::bits) bits;
};

saved_world current_world()
{
    using namespace play;
    return {game_pending, lives, level, player_alive, player_die_timer, score, high, x, y, xm,
            ym,           angle, bullets, asteroids, bits};
}

bool same_pools(const saved_world &a, const saved_world &b)
{
    return std::memcmp(&a.bullets, &b.bullets, sizeof a.bullets) == 0 &&
           std::memcmp(&a.asteroids, &b.asteroids, sizeof a.asteroids) == 0 &&
           std::memcmp(&a.bits, &b.bits, sizeof a.bits) == 0;
}

// Saves what play left, reads it back and compares. Level and lives come back as at most
// 255, the most their byte holds; the ship and the counters matter only while a game is
// pending (a new game sets them afresh), the pools and the scores always.
void check_round_trip()
{
    const char *when = "after saving and loading again";
    const saved_world played = current_world();
    shardfield::save_state();
    clear_world();
    if (shardfield::read_state_file(state_file) != shardfield::state_read::whole)
        fail(when, "the saved file is not read whole");
    if (!shardfield::saved_game_is_sound())
        fail(when, "the saved game fails the check");
    const saved_world loaded = current_world();
    if (loaded.game_pending != played.game_pending || loaded.score != played.score ||
        loaded.high != played.high)
        fail(when, "game_pending or a score differs");
    if (!same_pools(loaded, played))
        fail(when, "a pool differs");
    if (played.game_pending == 1 &&
        (loaded.lives != std::min(played.lives, 255) ||
         loaded.level != std::min(played.level, 255) ||
         loaded.player_alive != played.player_alive ||
         loaded.player_die_timer != played.player_die_timer || loaded.x != played.x ||
         loaded.y != played.y || loaded.xm != played.xm || loaded.ym != played.ym ||
         loaded.angle != played.angle))
        fail(when, "the ship, lives or level differ");
}

void push_key(SDLKey key, Uint8 type)
{
    push_event(key_event(key, type));
}

void push_button(Uint8 button, Uint8 type)
{
    push_event(joy_button_event(button, type));
}

void push_axis(Sint16 value)
{
    push_event(joy_axis_event(0, value));
}

// A fixed bit of play: thrust and turn both ways, fire often from the keyboard and the
// joystick, force the ship back in. The same for every input, so runs replay exactly.
void push_script(int frame)
{
    if (frame == 1) {
        push_key(SDLK_UP, SDL_KEYDOWN);
        push_key(SDLK_LEFT, SDL_KEYDOWN);
    }
    if (frame == 60) {
        push_key(SDLK_RIGHT, SDL_KEYDOWN);
        push_key(SDLK_LSHIFT, SDL_KEYDOWN);
    }
    if (frame == 120) {
        push_key(SDLK_UP, SDL_KEYUP);
        push_key(SDLK_RIGHT, SDL_KEYUP);
        push_axis(-20000);
    }
    if (frame == 180) {
        push_axis(0);
        push_button(0, SDL_JOYBUTTONDOWN);
        push_button(2, SDL_JOYBUTTONDOWN);
    }
    if (frame == 240)
        push_button(0, SDL_JOYBUTTONUP);
    if (frame % 7 == 0)
        push_key(SDLK_RETURN, SDL_KEYDOWN);
    if (frame % 11 == 0)
        push_button(1, SDL_JOYBUTTONDOWN);
}

void drain_events()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

// load_state, with its warnings about damaged files kept off the fuzzer's output.
void quiet_load_state()
{
    std::fflush(stderr);
    const int saved = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null_fd >= 0)
        dup2(null_fd, 2);
    shardfield::load_state();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, 2);
        close(saved);
    }
    if (null_fd >= 0)
        close(null_fd);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // In memory where there is room for it: every input is saved, and each save syncs.
    char home_template[] = "/dev/shm/shardfield-fuzz-home-XXXXXX";
    char fallback_template[] = "/tmp/shardfield-fuzz-home-XXXXXX";
    const char *home = mkdtemp(home_template);
    if (!home)
        home = mkdtemp(fallback_template);
    if (!home || SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "state_file_fuzz: no home or no SDL: %s\n", SDL_GetError());
        std::abort();
    }
    setenv("HOME", home, 1);
    home_dir = home;
    state_file = home_dir + "/.shardfield-state";
    std::atexit(remove_home);
    open_fuzz_display("state_file_fuzz");
    SDL_FillRect(render::bkgd, nullptr, SDL_MapRGB(render::bkgd->format, 40, 0, 60));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    FILE *file = std::fopen(state_file.c_str(), "wb");
    if (!file || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::perror(state_file.c_str());
        std::abort();
    }

    clear_world();
    quiet_load_state();
    check_loaded_world();

    const int frames = world_is_empty() ? empty_world_frames : play_frames;
    srand(1);
    drain_events();
    play::begin_game();
    for (int frame = 1; frame <= frames; ++frame) {
        push_script(frame);
        play::game_frame();
        check_indexing_ranges("during play");
        if (play::done) {
            play::end_game();
            play::begin_game();
        }
    }
    play::end_game();
    drain_events();

    title::begin_title();
    for (int frame = 0; frame < title_frames; ++frame)
        title::title_frame();

    check_round_trip();
    return 0;
}

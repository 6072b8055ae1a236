// Soak: game after game in a row, seeded, with random keyboard and joystick input, driven
// frame by frame on the dummy driver without pacing. After every frame the rules the game
// keeps are checked, the display is a view framed by guard bands, and the damage check of
// the state file must accept the world. Tab leaves the game and continues it (with a save
// and a load in between); game over starts a new one.
//
// SHARDFIELD_SOAK_SEED=n replays a run; SHARDFIELD_SOAK_FRAMES=n sets its length.
#include "play/game.h"
#include "play/world.h"
#include "render/polar.h"
#include "render/target.h"
#include "saved/state_file.h"
#include "soak/guarded_surface.h"
#include "support/events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define SOAK_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_UNDER_SANITIZER 1
#endif
#endif

namespace {

#ifdef SOAK_UNDER_SANITIZER
constexpr long default_frames = 100000;  // the sanitizers make a frame ten times slower
#else
constexpr long default_frames = 1000000;
#endif
constexpr unsigned default_seed = 20011201;
constexpr int guard_margin = 4;  // pixels; the shadow is the furthest a pixel strays
constexpr int field_x = play::playfield_width * play::subpixels;
constexpr int field_y = play::playfield_height * play::subpixels;
constexpr int start_lives = 7;
constexpr int extra_life_every = 10000;

long env_number(const char *name, long fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' ? value : fallback;
}

// Every saved global, to compare the world across a frame, a save and a continue.
struct world_copy {
    int32_t x, y, xm, ym, angle, player_alive, player_die_timer;
    int32_t score, high, level, lives, game_pending;
    std::array<play::bullet_type, play::max_bullets> bullets;
    std::array<play::asteroid_type, play::max_asteroids> asteroids;
    std::array<play::bit_type, play::max_bits> bits;
};

world_copy copy_world()
{
    using namespace play;
    return {x,     y,    xm,    ym,    angle,        player_alive, player_die_timer,
            score, high, level, lives, game_pending, bullets,      asteroids,
            bits};
}

void restore_world(const world_copy &w)
{
    using namespace play;
    x = w.x; y = w.y; xm = w.xm; ym = w.ym; angle = w.angle;
    player_alive = w.player_alive; player_die_timer = w.player_die_timer;
    score = w.score; high = w.high; level = w.level; lives = w.lives;
    game_pending = w.game_pending;
    bullets = w.bullets; asteroids = w.asteroids; bits = w.bits;
}

bool same_world(const world_copy &a, const world_copy &b)
{
    // Plain records of 32-bit integers without padding: bytes compare as values.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool within(int64_t value, int64_t low, int64_t high)
{
    return value >= low && value <= high;
}

int32_t wrapped(int64_t value, int32_t length)
{
    int64_t r = value % length;
    return int32_t(r < 0 ? r + length : r);
}

void push_key(SDLKey key, bool down)
{
    push_event(key_event(key, down ? SDL_KEYDOWN : SDL_KEYUP));
}

void push_button(Uint8 button, bool down)
{
    push_event(joy_button_event(button, down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP));
}

void push_axis(Uint8 axis, Sint16 value)
{
    push_event(joy_axis_event(axis, value));
}

void push_quit()
{
    push_event(quit_event());
}

// The player: stretches of random presses and releases of every key and button, and
// stretches of a pilot that turns towards an asteroid and fires, sometimes at the nearest
// (it lives longer, reaching extra lives and later levels), sometimes at the biggest (the
// splits fill the asteroid pool). The random presses go on at a lower rate meanwhile.
struct player {
    enum mode_type { random_keys, nearest_first, biggest_first };
    std::mt19937 random;
    mode_type mode = nearest_first;
    bool leave = false;   // Tab was pressed this frame
    bool closed = false;  // the window was closed this frame

    explicit player(unsigned seed) : random(seed) {}

    int roll(int n) { return int(random() % unsigned(n)); }

    int target() const
    {
        int best = -1;
        int64_t best_rank = 0;
        for (int i = 0; i < play::max_asteroids; ++i) {
            const play::asteroid_type &a = play::asteroids[i];
            if (!a.alive)
                continue;
            const int64_t dx = a.x - (play::x >> 4), dy = a.y - (play::y >> 4);
            int64_t rank = dx * dx + dy * dy;
            if (mode == biggest_first)
                rank -= int64_t(a.size) * 1000000;
            if (best < 0 || rank < best_rank) {
                best = i;
                best_rank = rank;
            }
        }
        return best;
    }

    void aim()
    {
        const int best = target();
        if (best < 0)
            return;
        // Heading of the asteroid in whole degrees (up is 90), against the ship's.
        const double dx = play::asteroids[best].x - (play::x >> 4);
        const double dy = (play::y >> 4) - play::asteroids[best].y;
        const int heading = wrapped(int64_t(std::atan2(dy, dx) * 180.0 / std::numbers::pi), 360);
        const int off = wrapped(int64_t(heading) - play::angle + 180, 360) - 180;
        if (std::abs(off) > 8) {
            push_key(off > 0 ? SDLK_LEFT : SDLK_RIGHT, true);
        } else {
            push_key(SDLK_LEFT, false);
            push_key(SDLK_RIGHT, false);
        }
        if (std::abs(off) <= 24)
            push_key(SDLK_RETURN, true);
    }

    void random_input()
    {
        switch (roll(12)) {
        case 0: push_key(SDLK_LEFT, roll(2)); break;
        case 1: push_key(SDLK_RIGHT, roll(2)); break;
        case 2: push_key(SDLK_UP, roll(3) != 0); break;
        case 3: push_key(SDLK_UP, false); break;
        case 4: push_key(SDLK_RETURN, true); break;
        case 5: push_key(SDLK_RETURN, false); break;
        case 6: push_key(roll(2) ? SDLK_LSHIFT : SDLK_RSHIFT, roll(2)); break;
        case 7: push_button(Uint8(roll(6)), roll(2)); break;
        case 8: push_axis(Uint8(roll(3)), Sint16(roll(65536) - 32768)); break;
        case 9: push_button(1, true); break;
        case 10: push_key(SDLK_SPACE, roll(2)); break;
        default: push_button(0, roll(2)); break;
        }
    }

    void next_frame()
    {
        leave = closed = false;
        if (roll(800) == 0) {
            const int pick = roll(8);
            mode = pick < 2 ? random_keys : pick < 6 ? nearest_first : biggest_first;
            if (mode != random_keys) {  // the pilot does not thrust and does not force back
                push_key(SDLK_UP, false);
                push_button(0, false);
                push_key(SDLK_LSHIFT, false);
                push_key(SDLK_RSHIFT, false);
                push_button(2, false);
            }
        }
        if (mode != random_keys)
            aim();
        if (roll(mode == random_keys ? 4 : 100) == 0)
            random_input();
        if (roll(3000) == 0) {
            push_key(SDLK_TAB, true);
            leave = true;
        } else if (roll(30000) == 0) {
            push_quit();
            closed = true;
        }
    }
};

// Figures of a run, printed at its end.
struct soak_figures {
    long games = 0, leaves = 0, deaths = 0, levels_cleared = 0, extra_lives = 0;
    long full_asteroid_frames = 0, full_bit_frames = 0, bullets_fired = 0;
    int32_t best_level = 0, best_score = 0;
};

constexpr int shards = 4;  // runs of their own seed, so that ctest can spread them over cores

class SoakTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        // The display is opened for the event queue; drawing goes to the guarded view.
        ASSERT_NE(SDL_SetVideoMode(480, 272, 16, SDL_SWSURFACE), nullptr) << SDL_GetError();
        ASSERT_TRUE(make_guarded_surface(guarded, 16, guard_margin)) << SDL_GetError();
        saved_world = copy_world();
        render::set_target(guarded.view);
        // No background: its blit is SDL's own work and would take a quarter of the time.
        render::set_background(nullptr);
        shardfield::load_state();  // no file in the test home: builds the path, clears scores
        play::game_pending = 0;
    }

    void TearDown() override
    {
        render::set_target(nullptr);
        free_guarded_surface(guarded);
        restore_world(saved_world);
        if (!shardfield::state_path.empty())
            std::remove(shardfield::state_path.c_str());
        SDL_Quit();
    }

    guarded_surface guarded;
    world_copy saved_world{};
};

// What one frame may have done, given the world before it; "" when every rule holds.
// deaths counts the crashes of the current game and is brought up to date.
std::string broken_rule(const world_copy &before, int32_t &deaths, soak_figures &figures)
{
    using namespace play;
    if (!within(x, 0, field_x - 1) || !within(y, 0, field_y - 1))
        return "ship position out of the playfield";
    // Turns are 8 degrees from 90, and 360 is a multiple of 8.
    if (!within(angle, 0, 359) || angle % 8 != 2)
        return "ship angle " + std::to_string(angle);
    if (!within(player_alive, 0, 1) || !within(game_pending, 0, 1))
        return "a flag other than 0 or 1";
    if (player_alive ? player_die_timer != 0 : !within(player_die_timer, 0, 100))
        return "die timer " + std::to_string(player_die_timer);
    if (lives < 0)
        return "lives below 0";
    if (score < before.score)
        return "score went down";
    if (level < before.level || level > before.level + 1)
        return "level moved by more than one";
    if (!within(text_zoom, 0, 40) || std::memchr(zoom_str, '\0', sizeof zoom_str) == nullptr)
        return "message out of range";
    if (!within(live_asteroids, 0, max_asteroids))
        return "live_asteroids out of range";

    // Every crossing of a multiple of 10 000 gives a life; every crash takes one.
    const int32_t extra = score / extra_life_every - before.score / extra_life_every;
    const int32_t died = before.lives + extra - lives;
    if (died < 0 || died > 1)
        return "lives changed by " + std::to_string(lives - before.lives) + " with " +
               std::to_string(extra) + " extra";
    if (died == 1 && (player_alive || player_die_timer != (lives == 0 ? 100 : 30)))
        return "a crash without its die timer";
    deaths += died;
    if (lives + deaths != start_lives + score / extra_life_every)
        return "lives do not add up";
    figures.deaths += died;
    figures.extra_lives += extra;

    int alive_count = 0;
    for (int i = 0; i < max_asteroids; ++i) {
        const asteroid_type &a = asteroids[i];
        if (!within(a.alive, 0, 1))
            return "asteroid alive flag";
        if (!a.alive)
            continue;
        ++alive_count;
        if (!within(a.size, 1, 4) || !within(a.x, 0, playfield_width - 1) ||
            !within(a.y, 0, playfield_height - 1) || !within(a.angle, 0, 359) ||
            !within(a.angle_m, -3, 2) || a.xm == 0)
            return "asteroid " + std::to_string(i) + " out of range";
        for (int k = 0; k < render::asteroid_vertices; ++k)
            if (!within(a.shape[k].radius, 0, 2) ||
                !within(a.shape[k].angle, 60 * k, 60 * k + 39))
                return "asteroid " + std::to_string(i) + " outline";
    }
    if (alive_count == max_asteroids)
        ++figures.full_asteroid_frames;
    // A new asteroid takes the lowest free slot. A slot that was free before the frame, is
    // free after it and holds the same bytes was free all along (only a spawn writes a free
    // slot), so no asteroid may have been spawned above it.
    if (level == before.level) {
        for (int i = 0; i < max_asteroids; ++i) {
            if (before.asteroids[i].alive || !asteroids[i].alive)
                continue;
            for (int j = 0; j < i; ++j)
                if (!before.asteroids[j].alive && !asteroids[j].alive &&
                    std::memcmp(&before.asteroids[j], &asteroids[j], sizeof asteroids[j]) == 0)
                    return "asteroid " + std::to_string(i) + " skipped free slot " +
                           std::to_string(j);
        }
    }

    if (level == before.level + 1) {
        // A level was cleared at the end of this frame and the next one laid out.
        ++figures.levels_cleared;
        if (alive_count != std::min(level + 1, 10))
            return "the new level has " + std::to_string(alive_count) + " asteroids";
        for (int i = 0; i < alive_count; ++i)
            if (!asteroids[i].alive)
                return "the new level left slot " + std::to_string(i) + " free";
        for (const bullet_type &b : bullets)
            if (b.timer != 0)
                return "a bullet survived the new level";
        for (const bit_type &b : bits)
            if (b.timer != 0)
                return "debris survived the new level";
        if (text_zoom != 40 || std::string(zoom_str) != "LEVEL " + std::to_string(level))
            return "no level message";
    }

    // Bullets: 50 frames at firing, one less after the step of the same frame. A new one
    // takes the lowest slot free at the start of the frame (lower ones fired in the same
    // frame count as taken), only a live ship fires, from where it was, with its velocity.
    const int32_t fired_xm =
        ((render::fast_cos(before.angle >> 3) * 5) >> 10) + (before.xm >> 4);
    const int32_t fired_ym = (before.ym >> 4) - ((render::fast_sin(before.angle >> 3) * 5) >> 10);
    for (int i = 0; i < max_bullets; ++i) {
        const bullet_type &b = bullets[i];
        if (!within(b.timer, -1, 49) || !within(b.x, 0, playfield_width - 1) ||
            !within(b.y, 0, playfield_height - 1))
            return "bullet " + std::to_string(i) + " out of range";
        if (b.timer != 49)
            continue;
        ++figures.bullets_fired;
        if (!before.player_alive)
            return "a dead ship fired";
        if (b.xm != fired_xm || b.ym != fired_ym ||
            b.x != wrapped(int64_t(before.x >> 4) + b.xm, playfield_width) ||
            b.y != wrapped(int64_t(before.y >> 4) + b.ym, playfield_height))
            return "bullet " + std::to_string(i) + " not fired from the ship";
        // A free slot ends a frame at 0 only when it was fired and hit in its first step
        // (a free slot's timer otherwise goes from 0 to -1 and stays there).
        for (int j = 0; j < i; ++j)
            if (before.bullets[j].timer <= 0 && bullets[j].timer != 49 && bullets[j].timer != 0)
                return "bullet " + std::to_string(i) + " skipped free slot " + std::to_string(j);
    }

    // Debris: 16 frames at spawn, moved once in that frame; the same lowest-slot rule.
    int bit_count = 0;
    for (int i = 0; i < max_bits; ++i) {
        const bit_type &b = bits[i];
        if (!within(b.timer, 0, 15))
            return "debris timer " + std::to_string(b.timer);
        if (b.timer == 0)
            continue;
        ++bit_count;
        if (!within(b.x, 0, playfield_width - 1) || !within(b.y, 0, playfield_height - 1))
            return "debris " + std::to_string(i) + " off the playfield";
        if (b.timer != 15)
            continue;
        for (int j = 0; j < i; ++j)
            if (before.bits[j].timer <= 0 && bits[j].timer != 15)
                return "debris " + std::to_string(i) + " skipped free slot " + std::to_string(j);
    }
    if (bit_count == max_bits)
        ++figures.full_bit_frames;

    if (done && game_pending == 0 && (lives != 0 || player_alive))
        return "the game ended with a life left";
    if (!shardfield::saved_game_is_sound())
        return "the damage check refuses the world";
    return "";
}

TEST_P(SoakTest, GameAfterGameKeepsEveryRuleOfTheWorld)
{
    // Shard k runs seed + k; SHARDFIELD_SOAK_SEED=s replays seed s as shard 0.
    const unsigned seed =
        unsigned(env_number("SHARDFIELD_SOAK_SEED", default_seed)) + unsigned(GetParam());
    const long total = env_number("SHARDFIELD_SOAK_FRAMES", default_frames) / shards;
    SCOPED_TRACE("seed " + std::to_string(seed) + " (replay: SHARDFIELD_SOAK_SEED=" +
                 std::to_string(seed) + " shardfield_tests --gtest_filter='*Soak*/0')");
    srand(seed);
    player input(seed);
    soak_figures figures;

    play::begin_game();
    figures.games = 1;
    int32_t deaths = 0;
    long game_frame_number = 0;
    for (long frame = 1; frame <= total; ++frame) {
        const world_copy before = copy_world();
        input.next_frame();
        play::game_frame();
        ++game_frame_number;

        const std::string rule = broken_rule(before, deaths, figures);
        const long guard = first_changed_guard(guarded);
        if (!rule.empty() || guard >= 0) {
            FAIL() << "frame " << frame << " (game " << figures.games << ", its frame "
                   << game_frame_number << "): "
                   << (rule.empty() ? "pixel written outside the screen at " +
                                          describe_offset(guarded, guard)
                                    : rule);
        }
        figures.best_level = std::max(figures.best_level, play::level);
        figures.best_score = std::max(figures.best_score, play::score);
        if (!play::done)
            continue;

        const bool over = play::game_pending == 0;
        const int32_t score = play::score;
        const int32_t high_before = play::high;
        // Only a closed window asks to quit, game over or not.
        ASSERT_EQ(play::end_game(), input.closed ? 1 : 0) << "frame " << frame;
        ASSERT_EQ(play::high, std::max(high_before, score)) << "frame " << frame;
        if (over) {
            ++figures.games;
            deaths = 0;
            game_frame_number = 0;
            play::begin_game();
            ASSERT_EQ(play::lives, start_lives);
            continue;
        }
        // Left with Tab or the window closed: saved, loaded and continued, all unchanged.
        ++figures.leaves;
        const world_copy left = copy_world();
        shardfield::save_state();
        shardfield::drop_saved_game();
        shardfield::load_state();
        ASSERT_TRUE(same_world(left, copy_world())) << "frame " << frame << ": save and load";
        play::begin_game();
        ASSERT_TRUE(same_world(left, copy_world())) << "frame " << frame << ": continue";
    }
    play::end_game();

    std::printf("soak: seed %u, %ld frames, %ld games, %ld left and continued, %ld crashes, "
                "%ld levels cleared (best level %d), %ld extra lives, best score %d, "
                "%ld bullets fired, %ld frames with 20 asteroids, %ld with 50 debris\n",
                seed, total, figures.games, figures.leaves, figures.deaths,
                figures.levels_cleared, int(figures.best_level), figures.extra_lives,
                int(figures.best_score), figures.bullets_fired, figures.full_asteroid_frames,
                figures.full_bit_frames);
    // A run that never cleared a level or filled a pool has not soaked much.
    EXPECT_GT(figures.levels_cleared, 0);
    EXPECT_GT(figures.deaths, 0);
    EXPECT_GT(figures.leaves, 0);
}

INSTANTIATE_TEST_SUITE_P(Shards, SoakTest, ::testing::Range(0, shards));

}  // namespace

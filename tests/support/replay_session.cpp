/*
 * Runs the game's loops in this process and notes what each pass showed, so that a plain run, a
 * recording and a playback can be compared. A run resets the game's globals, loads its script,
 * seeds rand(), installs the watch and enters the loops; from then on watched_pass_begins pushes
 * the scripted events and fills seen. The game, the script and the results are all global, so runs
 * must follow one another, and each returns its own copy of seen.
 */
#include "support/replay_session.h"

#include "play/game.h"
#include "play/input.h"
#include "play/window.h"
#include "play/world.h"
#include "render/line.h"
#include "render/target.h"
#include "replay/replay.h"
#include "saved/state_file.h"
#include "shardfield/setup.h"
#include "support/events.h"
#include "support/run_program.h"
#include "title/title.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

std::vector<scripted_event> pushed;
uint32_t copy_at = 0;
std::string copy_path;
int copies_written = 0;
session seen;
uint32_t passes = 0;
void (*at_each_pass)() = nullptr;
uint32_t plant_at = 0;

namespace {

play::event_hooks inner;  // the replay's own hooks, which the watch wraps

}  // namespace

// Hashes the visible pixels in order, so two screens are compared by one number. Rows are found by
// pitch, but only w * BytesPerPixel bytes of each are read: padding at a row's end is not picture.
uint64_t screen_digest()
{
    const SDL_Surface *s = render::screen;
    uint64_t h = 1469598103934665603u;
    for (int y = 0; y < s->h; ++y) {
        const auto *row = static_cast<const unsigned char *>(s->pixels) + y * s->pitch;
        for (int i = 0; i < s->w * s->format->BytesPerPixel; ++i)
            h = (h ^ row[i]) * 1099511628211u;
    }
    return h;
}

namespace {

void watched_pass_begins()
{
    // The screen now holds what the previous pass drew, so the first pass has nothing to add. With
    // the digest each run takes at its end, frames[k] is the picture left by pass k + 1.
    if (passes > 0)
        seen.frames.push_back(screen_digest());
    ++passes;
    seen.states.push_back({play::level, play::lives, play::game_pending, play::paused,
                           play::minimised});
    if (render::fullscreen)
        seen.fullscreen_passes.push_back(int(passes));
    // The whole list is scanned on each pass, so a script need not be sorted; events for the same
    // pass go out in list order.
    for (const scripted_event &e : pushed)
        if (e.pass == passes)
            push_event(e.event);
    // Passes count from 1, so a copy_at of 0 asks for no copy; plant_at works the same way.
    if (passes == copy_at)
        shardfield::request_replay_copy(copy_path, [](bool written) { copies_written += written; });
    if (at_each_pass != nullptr)
        at_each_pass();
    if (inner.pass_begins != nullptr)
        inner.pass_begins();
    if (passes == plant_at)
        render::draw_line(10, 10, render::mkcolor(255, 255, 255), 40, 20,
                          render::mkcolor(255, 255, 255));
}

// Wraps the hooks in place at this moment, so it has to follow the replay's setup. The watch must
// not be installed already, or inner would be watched_pass_begins and call itself without end.
void watch()
{
    inner = play::current_event_hooks();
    play::event_hooks hooks = inner;
    hooks.pass_begins = watched_pass_begins;
    play::set_event_hooks(hooks);
}

struct playback_ended {
    int status;
};

// An exception is the way out of the loops from deep inside them: it unwinds to play_back, which
// keeps the status.
[[noreturn]] void throw_ending(int status)
{
    throw playback_ended{status};
}

}  // namespace

SDL_Event key(SDLKey sym, Uint8 type, int mod)
{
    SDL_Event e = key_event(sym, type);
    e.key.keysym.mod = SDLMod(mod);
    return e;
}

SDL_Event click(int x, int y)
{
    return mouse_button_event(x, y, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN);
}

std::vector<scripted_event> session_script()
{
    std::vector<scripted_event> s = {
        {12, click(240, 205)},  // CONTINUE
        {190, key(SDLK_RETURN)},  // a new game after the game over
        {200, key(SDLK_RIGHT)},
        {215, key(SDLK_RIGHT, SDL_KEYUP)},
        {220, key(SDLK_UP)},
        {240, key(SDLK_UP, SDL_KEYUP)},
        {250, key(SDLK_p)},
        {260, key(SDLK_p)},
        {270, active_event(0, SDL_APPINPUTFOCUS)},
        {280, key(SDLK_LEFT)},  // only ends the pause
        {281, key(SDLK_LEFT, SDL_KEYUP)},
        {285, active_event(1, SDL_APPINPUTFOCUS)},
        {290, key(SDLK_F11)},
        {296, key(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT)},
        {300, joy_axis_event(0, -20000)},
        {310, joy_axis_event(0, 0)},
        {315, joy_button_event(1, SDL_JOYBUTTONDOWN)},
        {316, joy_button_event(1, SDL_JOYBUTTONUP)},
        {320, key(SDLK_ESCAPE)},
        {330, active_event(0, SDL_APPACTIVE)},
        {340, active_event(1, SDL_APPACTIVE)},
        {350, click(240, 205)},
        {380, quit_event()},
    };
    // Nine presses of Return, at passes 205, 212 and so on to 261. The one at 254 falls between
    // the two presses of P, and at 240 the release of Up goes first.
    for (uint32_t pass = 205; pass < 268; pass += 7)
        s.push_back({pass, key(SDLK_RETURN)});
    return s;
}

std::vector<scripted_event> viewer_script()
{
    return {
        {100, key(SDLK_RIGHT)},  {100, key(SDLK_RETURN)}, {101, key(SDLK_TAB)},
        {150, key(SDLK_p)},      {150, key(SDLK_p)},      {200, key(SDLK_F11)},
        {210, key(SDLK_F11)},    {260, click(240, 188)},  {261, joy_button_event(0, SDL_JOYBUTTONDOWN)},
    };
}

void ReplaySession::SetUp()
{
    ScreenTest::SetUp();
    SDL_Surface *picture = IMG_Load(shardfield::background_path());
    ASSERT_NE(picture, nullptr) << SDL_GetError();
    // SDL_DisplayFormat needs the video mode, hence the base SetUp first. It returns a new
    // surface, which TearDown frees; the loaded one can go at once.
    render::set_background(SDL_DisplayFormat(picture));
    SDL_FreeSurface(picture);
    render::set_display_hooks(set_display_mode_again, nullptr);
    if (const char *h = std::getenv("HOME"))
        saved_home = h;
    home = make_temp_home();
    setenv("HOME", home.c_str(), 1);
    shardfield::set_playback_ending(throw_ending);
}

void ReplaySession::TearDown()
{
    shardfield::forget_replays();
    shardfield::set_playback_ending(nullptr);
    setenv("HOME", saved_home.c_str(), 1);
    remove_tree(home);
    SDL_FreeSurface(render::bkgd);
    render::set_background(nullptr);
    ScreenTest::TearDown();
}

// The game lives in globals that outlast a run, so whatever is not reset here would carry over and
// make two runs of the same script differ.
void ReplaySession::fresh_world()
{
    shardfield::drop_saved_game();
    play::score = play::high = 0;
    play::text_zoom = 0;
    std::memset(play::zoom_str, 0, sizeof play::zoom_str);
    play::frame_count = play::live_asteroids = play::done = play::quit = 0;
    play::turn_left = play::turn_right = play::thrust = play::force_respawn = 0;
    play::paused = play::minimised = 0;
    title::letters = {};
    title::letters_home = title::frame = title::done = title::quit = 0;
    title::outline = {};
    if (render::fullscreen)
        set_display_mode_again(0);
}

void ReplaySession::write_state()
{
    fresh_world();
    using namespace play;
    game_pending = lives = level = player_alive = 1;
    score = 500;
    high = 900;
    // The ship's position is stored in subpixels, the asteroid's below in whole pixels: 270 - 240
    // gives the 30 between them.
    x = 240 * subpixels;
    y = 136 * subpixels;
    angle = 90;
    // Size 1, 30 pixels right of the ship, one pixel left every fourth frame.
    asteroids[0] = {1, 1, 270, 136, -1, 0, 0, 0, {}};
    // A fixed outline, with no call to rand(), keeps the saved game the same each time: k = 4
    // gives {1, 250}.
    for (int k = 0; k < render::asteroid_vertices; ++k)
        asteroids[0].shape[k] = {k % 3, 60 * k + 10};
    shardfield::state_path = home + "/.shardfield-state";
    shardfield::save_state();
    fresh_world();
}

// Events left in SDL's queue by an earlier run would reach the first pass, so they are drained.
// copy_at, plant_at and at_each_pass are left alone, so a test can set them before the run.
void ReplaySession::begin_session(const std::vector<scripted_event> &script)
{
    pushed = script;
    seen = {};
    passes = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
}

session ReplaySession::play_plainly(unsigned int seed, const std::vector<scripted_event> &script)
{
    fresh_world();
    begin_session(script);
    std::srand(seed);
    shardfield::load_state();
    watch();
    play::unpaced = 1;
    shardfield::run_loops();
    seen.frames.push_back(screen_digest());
    play::set_event_hooks({});
    play::unpaced = 0;
    return seen;
}

session ReplaySession::record(unsigned int seed, const std::string &path,
               const std::vector<scripted_event> &script)
{
    fresh_world();
    begin_session(script);
    shardfield::replay_options.record_path = path;
    shardfield::prepare_replay(seed);
    std::srand(seed);
    shardfield::start_run();
    watch();
    play::unpaced = 1;
    shardfield::run_loops();
    shardfield::end_playback();
    shardfield::end_recording();
    seen.frames.push_back(screen_digest());
    shardfield::forget_replays();
    return seen;
}

session ReplaySession::play_back(const std::string &path, const std::vector<scripted_event> &viewer)
{
    fresh_world();
    begin_session(viewer);
    shardfield::replay_options.play_path = path;
    shardfield::replay_options.timedemo = true;
    // srand has to follow prepare_replay, which can put the recording's seed in place of this 0.
    unsigned int seed = 0;
    shardfield::prepare_replay(seed);
    std::srand(seed);
    shardfield::start_run();
    watch();
    // Both calls can end the playback through throw_ending. If neither does, status stays at -1;
    // the last digest is taken either way.
    try {
        shardfield::run_loops();
        shardfield::end_playback();
    } catch (const playback_ended &ended) {
        seen.status = ended.status;
    }
    seen.frames.push_back(screen_digest());
    shardfield::forget_replays();
    return seen;
}

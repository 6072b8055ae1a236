/*
 * Moves the program's global state into one heap object and back, so that another run can use the
 * same globals in between. Plain values go through each_value, a single list of pairs walked once
 * with take_aside, which saves and clears, and once with put_back, which restores. Hooks, the
 * cursor, the digest switch, the generator and the screen have their own calls, so each of these
 * needs a matching step in set_aside_run and put_back_run. The caller owns the object between the
 * two calls.
 */
#include "replay/run_state.h"

#include "platform/platform.h"
#include "play/game.h"
#include "play/input.h"
#include "play/pause.h"
#include "play/window.h"
#include "play/world.h"
#include "render/digest.h"
#include "render/restore.h"
#include "render/screen_copy.h"
#include "render/target.h"
#include "replay/games.h"
#include "title/title.h"

#include <SDL.h>

#include <cstring>
#include <vector>

namespace shardfield {

// A plain value added here also needs its line in each_value. Without it the field stays 0 and the
// global is neither cleared for the replay nor restored after it.
struct run_state {
    // play/world
    int32_t x, y, xm, ym, angle, player_alive, player_die_timer;
    int32_t score, high, level, lives, game_pending, text_zoom;
    char zoom_str[play::zoom_str_size];
    std::array<play::bullet_type, play::max_bullets> bullets;
    std::array<play::asteroid_type, play::max_asteroids> asteroids;
    std::array<play::bit_type, play::max_bits> bits;
    // play/game, play/window, play/input
    int32_t frame_count, live_asteroids, done, quit, turn_left, turn_right, thrust;
    int32_t force_respawn, paused, world_drawn, repaint;
    play::game_hooks game_hooks;
    int32_t minimised, unpaced;
    play::event_hooks event_hooks;
    bool pass_under_way;
    // title/title
    std::array<title::letter_type, title::logo_length> letters;
    int letters_home, title_frame, title_done, title_quit;
    title::outline_type outline;
    title::score_table_hook score_table;
    // replay/games
    games_account games;
    // render and SDL
    int frames_unseen;
    bool digest_kept;  // render/digest's; its sum goes with the screen's copy
    int cursor;
    // screen holds a pointer into this buffer, so the vector must not be resized or reassigned
    // while the copy is in use.
    std::vector<Uint8> pixels;
    render::screen_copy screen;
};

void run_state_deleter::operator()(run_state *run) const
{
    delete run;
}

namespace {

// Every value of the run with its place in run_state, in one list for both ways.
template <typename Move> void each_value(run_state &r, Move move)
{
    using namespace play;
    // The kept field comes first and the live global second; both function objects rely on that
    // order. The two share one deduced type, so a field whose type differs from its global's fails
    // to compile instead of being converted.
    move(r.x, x);
    move(r.y, y);
    move(r.xm, xm);
    move(r.ym, ym);
    move(r.angle, angle);
    move(r.player_alive, player_alive);
    move(r.player_die_timer, player_die_timer);
    move(r.score, score);
    move(r.high, high);
    move(r.level, level);
    move(r.lives, lives);
    move(r.game_pending, game_pending);
    move(r.text_zoom, text_zoom);
    move(r.zoom_str, zoom_str);
    move(r.bullets, bullets);
    move(r.asteroids, asteroids);
    move(r.bits, bits);
    move(r.frame_count, frame_count);
    move(r.live_asteroids, live_asteroids);
    move(r.done, done);
    move(r.quit, quit);
    move(r.turn_left, turn_left);
    move(r.turn_right, turn_right);
    move(r.thrust, thrust);
    move(r.force_respawn, force_respawn);
    move(r.paused, paused);
    move(r.world_drawn, world_drawn);
    move(r.repaint, repaint);
    move(r.minimised, minimised);
    move(r.unpaced, unpaced);
    move(r.letters, title::letters);
    move(r.letters_home, title::letters_home);
    move(r.title_frame, title::frame);
    // Qualified because play has a done and a quit of its own, which the using directive above
    // would pick.
    move(r.title_done, title::done);
    move(r.title_quit, title::quit);
    move(r.outline, title::outline);
    move(r.games, followed);
    move(r.frames_unseen, render::frames_unseen);
}

// Kept, and the live value made what a fresh program has: 0, or empty.
struct take_aside {
    template <typename T> void operator()(T &kept, T &live) const
    {
        kept = live;
        live = T{};
    }
    template <typename T, std::size_t N> void operator()(T (&kept)[N], T (&live)[N]) const
    {
        // Built-in arrays such as zoom_str cannot be assigned, so they take this overload and are
        // copied as bytes; a std::array goes through the one above.
        std::memcpy(kept, live, sizeof kept);
        std::memset(live, 0, sizeof live);
    }
};

// Overwrites whatever the replay left: a level of 4 is kept as 4 and cleared to 0, and if the
// replay raises it to 7, this writes 4 again.
struct put_back {
    template <typename T> void operator()(T &kept, T &live) const { live = kept; }
    template <typename T, std::size_t N> void operator()(T (&kept)[N], T (&live)[N]) const
    {
        std::memcpy(live, kept, sizeof live);
    }
};

}  // namespace

run_state_ptr set_aside_run()
{
    run_state_ptr run(new run_state{});
    each_value(*run, take_aside{});
    run->game_hooks = play::current_game_hooks();
    play::set_game_hooks({});
    run->event_hooks = play::current_event_hooks();
    // Read while the run's own event hooks are still set, since put_back_event_hooks takes the
    // flag together with them.
    run->pass_under_way = play::pass_under_way();
    play::set_event_hooks({});
    run->score_table = title::current_score_table_hook();
    title::set_score_table_hook(nullptr);
    // SDL_QUERY returns the cursor's state without changing it, and that value can be passed
    // straight back to SDL_ShowCursor.
    run->cursor = SDL_ShowCursor(SDL_QUERY);
    run->digest_kept = render::detail::digest_kept;
    run->pixels.assign(render::screen_copy_capacity, 0);
    run->screen = {run->pixels.data(), false, 0, 0, 0, 0, 0, 0, {}};
    // Copied before the digest is switched off below, because the digest's sum travels with the
    // picture. put_back_run keeps the matching order: the switch first, then the copy.
    render::take_screen_copy(run->screen);
    render::keep_digest(false);
    set_generator_aside();
    return run;
}

void put_back_run(run_state &run)
{
    take_generator_back();
    each_value(run, put_back{});
    play::set_game_hooks(run.game_hooks);
    play::put_back_event_hooks(run.event_hooks, run.pass_under_way);
    title::set_score_table_hook(run.score_table);
    SDL_ShowCursor(run.cursor);
    play::release_frame();  // a game watched may have paused; the run's title held nothing
    render::keep_digest(run.digest_kept);
    render::put_screen_copy(run.screen);  // the digest as it stood, with the picture
    render::forget_drawn_areas();
}

}  // namespace shardfield

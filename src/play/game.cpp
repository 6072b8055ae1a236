// play/game: the game loop, the ship and the keys and joystick of a game (see game.h).
// Over 400 lines because one frame's rules read from top to bottom here: what each input
// does, how the ship turns, thrusts, fires and dies, and the order of a frame's steps.
#include "play/game.h"

#include "play/controls_card.h"
#include "play/input.h"
#include "play/objects.h"
#include "play/overlay.h"
#include "play/pause.h"
#include "play/window.h"
#include "play/world.h"
#include "render/line.h"
#include "render/polar.h"
#include "render/restore.h"
#include "render/target.h"

#include <cstdlib>

namespace play {

int32_t playing = 0;
int32_t frame_count = 0;
int32_t live_asteroids = 0;
int32_t done = 0;
int32_t quit = 0;
int32_t turn_left = 0;
int32_t turn_right = 0;
int32_t thrust = 0;
int32_t force_respawn = 0;
int32_t paused = 0;

namespace {

constexpr int frame_ms = 20;             // at most 50 frames a second
constexpr int field_x = playfield_width * subpixels;   // 7680
constexpr int field_y = playfield_height * subpixels;  // 4352
constexpr int start_x = field_x / 2;     // the ship starts and comes back in the middle
constexpr int start_y = field_y / 2;
constexpr int start_angle = 90;          // pointing up
constexpr int start_lives = 7;
constexpr int turn_step = 8;             // degrees per frame
constexpr int friction_every = 20;       // frames
constexpr int respawn_wait = 30;         // frames after a crash with lives left
constexpr int game_over_wait = 100;      // frames after the last crash
constexpr int safe_x = 96;               // pixels around the middle kept clear for a respawn
constexpr int safe_y = 54;
constexpr int axis_dead_zone = 256;

int32_t world_drawn = 0;  // a frame of play has been drawn since the game was entered
int32_t repaint = 0;      // the pause picture must be drawn (again) and flipped

void fire()
{
    add_bullet(x >> 4, y >> 4, angle, xm, ym);
}

void place_ship()
{
    angle = start_angle;
    x = start_x;
    y = start_y;
    xm = 0;
    ym = 0;
}

void turn()
{
    if (turn_right)
        angle = wrap(int64_t(angle) - turn_step, 360);
    else if (turn_left)
        angle = wrap(int64_t(angle) + turn_step, 360);
}

void engine()
{
    if (thrust && player_alive) {
        const int c = render::fast_cos(angle >> 3);
        const int s = render::fast_sin(angle >> 3);
        xm = clamp32(int64_t(xm) + ((c * 3) >> 10));  // no top speed
        ym = clamp32(int64_t(ym) - ((s * 3) >> 10));
    } else if (frame_count % friction_every == 0) {
        xm = int32_t(7 * int64_t(xm) / 8);
        ym = int32_t(7 * int64_t(ym) / 8);
    }
}

bool centre_clear()
{
    for (const asteroid_type &a : asteroids) {
        if (!a.alive)
            continue;
        const int64_t dx = int64_t(a.x) - (x >> 4);
        const int64_t dy = int64_t(a.y) - (y >> 4);
        if (dx >= -safe_x && dx <= safe_x && dy >= -safe_y && dy <= safe_y)
            return false;
    }
    return true;
}

void dead_ship()
{
    if (player_alive)
        return;
    const int64_t t = int64_t(player_die_timer) - 1;
    if (t > 0) {
        player_die_timer = int32_t(t);
    } else if (lives <= 0) {
        done = 1;
        player_die_timer = clamp32(t);
        game_pending = 0;
    } else {
        place_ship();
        player_die_timer = 0;
        player_alive = 1;
        // Refused while an asteroid sits near the middle; tried again every frame.
        if (!force_respawn && !centre_clear())
            player_alive = 0;
    }
}

void move_ship()
{
    x = wrap(int64_t(x) + xm, field_x);
    y = wrap(int64_t(y) + ym, field_y);
}

// The keys a pause by the window gives way to (Tab and Escape leave as ever).
bool is_game_key(SDLKey key)
{
    switch (key) {
    case SDLK_LEFT:
    case SDLK_RIGHT:
    case SDLK_UP:
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
        return true;
    default:
        return false;
    }
}

// The playfield without moving anything, for a pause before the first frame of play: the
// ship and the asteroids. No bullets, debris or flame: their sparks draw random numbers,
// and a pause must leave the game exactly as it was (free bullet slots at timer 0 would
// even be drawn). No overlay either: it counts the message down.
void draw_still_world()
{
    render::restore_background();
    if (player_alive)
        draw_hull();
    draw_asteroids();
}

void begin_pause(int32_t how)
{
    if (!world_drawn)
        draw_still_world();
    hold_frame();  // without a copy the text goes over whatever the screen holds
    paused = how;
    repaint = 1;
}

void end_pause()
{
    // The pause picture went over the whole screen: the next frame puts back all of it.
    if (paused)
        render::forget_drawn_areas();
    paused = 0;
    repaint = 0;
    release_frame();
}

// The player's wish to go on; a game nobody can see stays paused until it is shown.
void resume()
{
    if (!minimised)
        end_pause();
}

// The picture of the pause: the last frame, with "PAUSED" over it unless the card's pause.
void draw_pause_picture()
{
    if (paused == pause_by_card)
        draw_held_frame();
    else
        draw_paused();
}

// F1: the controls card over the game, paused unless it was already.
void open_card_in_game()
{
    if (!paused)
        begin_pause(pause_by_card);
    open_card();
    repaint = 1;
}

// The press that closes the card does nothing else: the game goes on if the card paused
// it (a game nobody can see waits, as after a lost focus), or its pause is shown again.
void close_card_in_game()
{
    close_card();
    repaint = 1;
    if (paused == pause_by_card) {
        if (minimised)
            paused = pause_by_window;
        else
            end_pause();
    }
}

void handle_key_down(const SDL_keysym &keysym)
{
    const SDLKey key = keysym.sym;
    if (card_open) {
        close_card_in_game();
        return;
    }
    if (opens_card(key, input_context::game)) {
        open_card_in_game();
        return;
    }
    if (is_fullscreen_key(keysym)) {  // before Return, which fires without Alt
        render::toggle_fullscreen();
        if (paused)
            repaint = 1;  // also when it failed: the display may have been opened again
        return;
    }
    if (key == SDLK_p || key == SDLK_PAUSE) {
        if (paused)
            resume();
        else
            begin_pause(pause_by_key);
        return;
    }
    // That press only resumes: it neither turns, thrusts nor fires.
    if (paused == pause_by_window && is_game_key(key)) {
        resume();
        return;
    }
    // While paused the held keys are still followed, so that after the pause they are what
    // the keys are then; nothing moves meanwhile, and a shot is not kept for later.
    switch (key) {
    case SDLK_TAB:
    case SDLK_ESCAPE:
        done = 1;  // leave; the game stays pending
        break;
    case SDLK_RIGHT:
        turn_right = 1;
        turn_left = 0;
        break;
    case SDLK_LEFT:
        turn_left = 1;
        turn_right = 0;
        break;
    case SDLK_UP:
        thrust = 1;
        break;
    case SDLK_RETURN:
    case SDLK_SPACE:
        if (player_alive && !paused)
            fire();
        break;
    case SDLK_RSHIFT:
    case SDLK_LSHIFT:
        force_respawn = 1;
        break;
    default:
        break;
    }
}

void handle_key_up(SDLKey key)
{
    switch (key) {
    case SDLK_RIGHT:
        turn_right = 0;
        break;
    case SDLK_LEFT:
        turn_left = 0;
        break;
    case SDLK_UP:
        thrust = 0;
        break;
    case SDLK_RSHIFT:
    case SDLK_LSHIFT:
        force_respawn = 0;
        break;
    default:
        break;
    }
}

void handle_axis(const SDL_JoyAxisEvent &motion)
{
    if (motion.axis != 0)
        return;
    turn_left = motion.value < -axis_dead_zone;
    turn_right = motion.value > axis_dead_zone;
}

}  // namespace

void handle_event(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_QUIT:
        done = 1;
        quit = 1;
        break;
    case SDL_ACTIVEEVENT:
        if (note_active_event(event.active)) {
            if (!paused)
                begin_pause(pause_by_window);
        } else if (paused) {
            repaint = 1;  // shown again: show the pause again
        }
        break;
    case SDL_VIDEOEXPOSE:
        repaint = paused != 0;  // while playing the next frame is drawn anyway
        break;
    case SDL_KEYDOWN:
        handle_key_down(event.key.keysym);
        break;
    case SDL_KEYUP:
        handle_key_up(event.key.keysym.sym);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (card_open)
            close_card_in_game();
        break;
    case SDL_JOYBUTTONDOWN:
        if (card_open) {
            close_card_in_game();
            break;
        }
        if (paused == pause_by_window) {
            resume();  // the press only resumes
            break;
        }
        if (!player_alive)
            break;  // every button is ignored while the ship is dead
        if (event.jbutton.button == 0)
            thrust = 1;
        else if (event.jbutton.button == 1) {
            if (!paused)
                fire();
        }
        else
            force_respawn = 1;
        break;
    case SDL_JOYBUTTONUP:
        if (event.jbutton.button == 0)
            thrust = 0;
        else if (event.jbutton.button != 1)
            force_respawn = 0;
        break;
    case SDL_JOYAXISMOTION:
        handle_axis(event.jaxis);
        break;
    default:
        break;
    }
}

void kill_ship(int asteroid_index)
{
    hurt_asteroid(asteroid_index, xm >> 4, ym >> 4, 50);
    player_alive = 0;
    lives = clamp32(int64_t(lives) - 1);
    player_die_timer = lives == 0 ? game_over_wait : respawn_wait;
}

void draw_hull()
{
    using render::mkcolor;
    const int cx = x >> 4;
    const int cy = y >> 4;
    const render::color_type nose = mkcolor(128, 128, 255);
    const render::color_type wing = mkcolor(0, 0, 192);
    const render::color_type notch = mkcolor(64, 64, 230);
    render::draw_segment(20, 0, nose, 10, 135, wing, cx, cy, angle);
    render::draw_segment(10, 135, wing, 0, 0, notch, cx, cy, angle);
    render::draw_segment(0, 0, notch, 10, 225, wing, cx, cy, angle);
    render::draw_segment(10, 225, wing, 20, 0, nose, cx, cy, angle);
}

void draw_ship()
{
    using render::mkcolor;
    draw_hull();
    if (thrust) {
        const int flame = rand() % 20;  // a new length every frame
        render::draw_segment(0, 0, mkcolor(255, 255, 255), flame, 180, mkcolor(255, 0, 0),
                             x >> 4, y >> 4, angle);
    }
}

void begin_game()
{
    if (game_pending == 0) {
        place_ship();
        lives = start_lives;
        level = 1;
        score = 0;
        player_alive = 1;
        player_die_timer = 0;
        reset_level();
    }
    game_pending = 1;
    playing = 1;
    SDL_ShowCursor(0);
    render::forget_drawn_areas();  // the first frame puts back the whole background

    frame_count = 0;
    live_asteroids = 0;
    done = 0;
    quit = 0;
    turn_left = 0;
    turn_right = 0;
    thrust = 0;
    force_respawn = 0;
    world_drawn = 0;
    close_card();
    end_pause();
    if (minimised)  // entered from a title nobody sees (a joystick button)
        begin_pause(pause_by_window);
}

bool game_frame()
{
    SDL_Event event;
    while (poll_event(event, input_context::game))
        handle_event(event);
    if (paused) {
        if (!repaint)
            return false;
        repaint = 0;
        draw_pause_picture();
        if (card_open && !card_shown_elsewhere())
            draw_card();
        return true;
    }
    // Counted after the events, which never read it, so that a frame that ends up paused
    // is not counted. Wraps rather than overflows after years of play; the every-n-frames
    // tests still work.
    frame_count = int32_t(uint32_t(frame_count) + 1);
    turn();
    engine();
    dead_ship();
    render::restore_background();
    move_ship();
    bullet_step();
    asteroid_step();
    debris_step();
    if (player_alive)
        draw_ship();
    draw_bullets();
    draw_asteroids();
    draw_debris();
    draw_overlay();
    if (live_asteroids == 0) {
        level = clamp32(int64_t(level) + 1);
        reset_level();
    }
    world_drawn = 1;
    return true;
}

void frame_shown()
{
    if (card_open && paused)
        draw_pause_picture();
}

int end_game()
{
    playing = 0;
    close_card();
    end_pause();
    if (score >= high)
        high = score;
    if (render::fullscreen)
        SDL_ShowCursor(1);
    return quit;
}

int game()
{
    begin_game();
    for (;;) {
        const Uint32 start = SDL_GetTicks();
        if (game_frame()) {
            render::show_frame();
            frame_shown();
        }
        if (paused) {
            if (done)
                break;
            idle_wait();  // nothing moves: no frames, only a look at the events now and then
            continue;
        }
        // Sleep off the rest of the frame; a slow frame is not caught up.
        const Uint32 elapsed = SDL_GetTicks() - start;
        if (elapsed < Uint32(frame_ms))
            frame_delay(Uint32(frame_ms) - elapsed);
        if (done)
            break;
    }
    return end_game();
}

}  // namespace play

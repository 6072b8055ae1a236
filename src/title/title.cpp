#include "title/title.h"

#include "play/controls_card.h"
#include "play/input.h"
#include "play/pause.h"
#include "play/window.h"
#include "play/world.h"
#include "render/font.h"
#include "render/polar.h"
#include "render/restore.h"
#include "render/target.h"

#include <cstdio>
#include <cstdlib>

namespace title {

std::array<letter_type, logo_length> letters{};
int letters_home = 0;
int frame = 0;
outline_type outline{};
int done = 0;
int quit = 0;

namespace {

int card_repaint = 0;  // the card must be drawn (again) over the still title and shown

void open_title_card()
{
    play::open_card();
    card_repaint = 1;
}

// The press that closes the card does nothing else; the title goes on from where it stood.
void close_title_card()
{
    play::close_card();
    card_repaint = 0;
    play::draw_held_frame();
    play::release_frame();
}

constexpr int snap_reach_x = 8;  // a letter is caught within 8 pixels of its slot ...
constexpr int snap_reach_y = 8;  // ... on both axes at once
constexpr int max_speed = 4;     // pixels per frame on each axis

// The outline's corners: direction in degrees and radius in pixels at full size.
struct vertex_type {
    int angle, radius;
};
constexpr std::array<vertex_type, outline_vertices> outline_shape = {{
    {0, 40}, {30, 30}, {55, 40}, {90, 25}, {120, 40}, {130, 35},
    {160, 40}, {200, 30}, {220, 45}, {265, 25}, {300, 30}, {335, 45},
}};

// The mouse boxes of the two menu words, edges included.
constexpr SDL_Rect start_box = {215, 180, 51, 16};     // x 215..265, y 180..195
constexpr SDL_Rect continue_box = {200, 200, 81, 16};  // x 200..280, y 200..215

constexpr char author_line[] = "BY THE SHARDFIELD DEVELOPERS";
constexpr char studio_line[] = "SHARDFIELD PROJECT";

// Receives the formatted score lines: "HIGH " plus up to 11 characters of any int32.
std::array<char, 32> text{};

bool inside(const SDL_Rect &box, int x, int y)
{
    return x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h;
}

// One axis of the fly-in: accelerate towards home, the speed held within -4..4.
void steer(int position, int home, int &speed)
{
    if (position > home && speed >= -(max_speed - 1))
        --speed;
    else if (position < home && speed < max_speed)
        ++speed;
}

void move_outline()
{
    outline.rotation = (outline.rotation + 2) % 360;
    if (frame % 3 == 0 && outline.zoom > 1)
        --outline.zoom;
    outline.cx += outline.dx;
    if (outline.cx >= play::playfield_width)
        outline.cx -= play::playfield_width;
    outline.cy += outline.dy;
    if (outline.cy >= play::playfield_height)
        outline.cy -= play::playfield_height;
    else if (outline.cy < 0)
        outline.cy += play::playfield_height;
}

void draw_logo()
{
    const bool settled = letters_home >= logo_length;
    for (int i = 0; i < logo_length; ++i) {
        render::color_type colour = render::mkcolor(255, 255, 255);
        if (settled) {
            const int k = frame + i;
            colour = render::mkcolor(k % 255, (2 * k + 256) % 255, (5 * k) % 255);
        }
        render::draw_char(logo_text[i], letters[i].x, letters[i].y, logo_size, colour);
    }
}

// Drawn twice, the second copy one pixel right and down, to thicken the strokes.
void draw_bold_text(int x, int y, render::color_type colour)
{
    render::draw_text(text.data(), x, y, 5, colour);
    render::draw_text(text.data(), x + 1, y + 1, 5, colour);
}

void draw_scores()
{
    render::draw_centered_text(author_line, 140, 5, render::mkcolor(128, 128, 128));
    render::draw_centered_text(studio_line, 155, 5, render::mkcolor(96, 96, 96));

    std::snprintf(text.data(), text.size(), "HIGH %.6d", int(play::high));
    draw_bold_text(185, 5, render::mkcolor(128, 255, 255));

    if (play::score == 0)
        return;
    // A score that is also the high score blinks: 10 frames on, 10 off.
    if (play::score == play::high && frame % 20 >= 10)
        return;
    std::snprintf(text.data(), text.size(), play::game_pending ? "SCR  %.6d" : "LAST %.6d",
                  int(play::score));
    draw_bold_text(185, 25, render::mkcolor(128, 128, 255));
}

void draw_outline()
{
    const render::color_type white = render::mkcolor(255, 255, 255);
    for (int i = 0; i < outline_vertices; ++i) {
        const vertex_type &a = outline_shape[i];
        const vertex_type &b = outline_shape[(i + 1) % outline_vertices];
        render::draw_segment(a.radius / outline.zoom, a.angle, white,
                             b.radius / outline.zoom, b.angle, white,
                             outline.cx, outline.cy, outline.rotation);
    }
}

void draw_frame()
{
    render::clear_to_black();

    draw_logo();
    if (letters_home >= logo_length)
        draw_scores();
    render::draw_text("START", 215, 180, 5, render::mkcolor(0, 255, 0));
    if (play::game_pending)
        render::draw_text("CONTINUE", 200, 200, 5, render::mkcolor(0, 255, 0));
    draw_outline();
}

}  // namespace

int slot_x(int i)
{
    return (play::playfield_width - letter_spacing * logo_length) / 2 + letter_spacing * i;
}

bool update_letter(letter_type &letter, int hx)
{
    letter.y += letter.vy;
    letter.x += letter.vx;
    steer(letter.x, hx, letter.vx);
    steer(letter.y, logo_y, letter.vy);

    // Caught only while moving: a letter resting on its slot is home already.
    const bool near = letter.x >= hx - snap_reach_x && letter.x <= hx + snap_reach_x &&
                      letter.y >= logo_y - snap_reach_y && letter.y <= logo_y + snap_reach_y;
    if (!near || (letter.vx == 0 && letter.vy == 0))
        return false;
    letter = {hx, logo_y, 0, 0};
    return true;
}

void handle_event(const SDL_Event &event)
{
    switch (event.type) {
    case SDL_QUIT:
        done = 1;
        quit = 1;
        break;
    case SDL_ACTIVEEVENT:
        play::note_active_event(event.active);  // nothing is at stake: no pause here
        break;
    case SDL_VIDEOEXPOSE:
        card_repaint = play::card_open;  // otherwise the next frame is drawn anyway
        break;
    case SDL_KEYDOWN: {
        const SDL_keysym &key = event.key.keysym;
        if (play::card_open) {
            close_title_card();
        } else if (play::is_fullscreen_key(key)) {  // Alt+Return switches and does not play
            render::toggle_fullscreen();
        } else if (key.sym == SDLK_TAB) {
            done = 1;
            quit = 1;
        } else if (key.sym == SDLK_n) {  // a new game, as START: a pending one is dropped
            done = 1;
            play::game_pending = 0;
        } else if (key.sym == SDLK_BACKSPACE || key.sym == SDLK_RETURN ||
                   key.sym == SDLK_KP_ENTER || key.sym == SDLK_SPACE) {
            done = 1;
        } else if (play::opens_card(key.sym, play::input_context::title) && !done) {
            open_title_card();
        }
        break;
    }
    case SDL_JOYBUTTONDOWN:
        if (play::card_open)
            close_title_card();
        else
            done = 1;
        break;
    case SDL_MOUSEBUTTONDOWN: {
        if (play::card_open) {
            close_title_card();
            break;
        }
        const int x = event.button.x;
        const int y = event.button.y;
        if (inside(start_box, x, y)) {
            done = 1;
            play::game_pending = 0;
        } else if (inside(continue_box, x, y) && play::game_pending) {
            done = 1;
        }
        break;
    }
    default:
        break;
    }
}

void begin_title()
{
    // The order of the draws is fixed: each letter's x then y, then the outline's
    // centre, then its drift.
    for (letter_type &letter : letters) {
        const int x = std::rand() % play::playfield_width;
        const int y = std::rand() % play::playfield_height;
        letter = {x, y, 0, 0};
    }
    const int cx = std::rand() % play::playfield_width;
    const int cy = std::rand() % play::playfield_height;
    const int dx = std::rand() % 4 + 2;
    const int dy = std::rand() % 10 - 5;
    outline = {cx, cy, dx, dy, 0, zoom_start};

    frame = 0;
    done = 0;
    quit = 0;
    card_repaint = 0;
    play::close_card();
    render::forget_drawn_areas();  // the first frame clears the whole screen
    // A letter that starts on its slot would never be caught by the snap, which needs
    // speed; it counts as home from the start so the logo always settles.
    letters_home = 0;
    for (int i = 0; i < logo_length; ++i)
        if (letters[i].x == slot_x(i) && letters[i].y == logo_y)
            ++letters_home;
}

// The still title under the card: drawn again over the held frame, when it must be.
bool card_frame()
{
    if (!play::card_open || !card_repaint)
        return false;
    card_repaint = 0;
    play::draw_held_frame();
    if (play::card_shown_elsewhere())
        return false;
    play::draw_card();
    return true;
}

bool title_frame()
{
    SDL_Event event;
    if (play::card_open) {  // nothing moves: the events only
        while (play::poll_event(event, play::input_context::title))
            handle_event(event);
        return card_frame();
    }
    ++frame;
    move_outline();

    // Every waiting event is taken, also after one has ended the call: effects add up.
    while (play::poll_event(event, play::input_context::title))
        handle_event(event);

    if (letters_home < logo_length)
        for (int i = 0; i < logo_length; ++i)
            if (update_letter(letters[i], slot_x(i)))
                ++letters_home;

    draw_frame();
    // Opened in this frame: over this frame, which stays as it is under the card.
    if (play::card_open) {
        play::hold_frame();
        card_frame();
    }
    return true;
}

void title_frame_shown()
{
    if (play::card_open)
        play::draw_held_frame();
}

bool title_done()
{
    return done != 0;
}

int title_quit()
{
    return quit;
}

// While the window is minimised no frame is drawn: the events are taken now and then,
// and the animation stands still until the window is shown again.
void idle_while_minimised()
{
    SDL_Event event;
    while (play::poll_event(event, play::input_context::title))
        handle_event(event);
    if (!done && play::minimised)
        play::idle_wait();
}

int title()
{
    begin_title();
    do {
        if (play::minimised) {
            idle_while_minimised();
            continue;
        }
        const Uint32 start = SDL_GetTicks();
        if (title_frame()) {
            render::show_frame();
            title_frame_shown();
        }
        if (play::card_open) {
            play::idle_wait();  // nothing moves under the card
            continue;
        }
        const Uint32 spent = SDL_GetTicks() - start;
        if (spent < Uint32(frame_ms))
            play::frame_delay(frame_ms - spent);
    } while (!done);
    play::close_card();
    return quit;
}

}  // namespace title

// title/title: the animated title screen with its menu and scores. title() runs the frame
// loop; begin_title() and title_frame() are its start and its body without the flip and
// the pacing, for tests. Owns the state of one title call; reads score, high and
// game_pending and may clear game_pending. Touches no other game state; it follows the
// window (play/window: no frames while minimised), switches full screen (render) and opens
// the controls card (play/controls_card), under which it stands still.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace title {

constexpr char logo_text[] = "SHARDFIELD";
constexpr int logo_length = sizeof logo_text - 1;  // letters in the logo
constexpr int logo_size = 10;                       // glyph size of the logo, pixels
constexpr int letter_spacing = 14;                  // slot to slot, pixels (glyph 10 + gap 4)
constexpr int logo_y = 100;                         // top of every slot, pixels
constexpr int outline_vertices = 12;
constexpr int zoom_start = 40;                      // the outline starts as a dot
constexpr int frame_ms = 20;                        // at most one frame per 20 ms

// One flying logo letter: the top-left corner of its glyph and its speed.
struct letter_type {
    int x, y;    // screen pixels, 0..479 x 0..271 while flying
    int vx, vy;  // pixels per frame, -4..4
};

// The spinning, growing asteroid outline.
struct outline_type {
    int cx, cy;    // centre, screen pixels, 0..479 x 0..271
    int dx, dy;    // drift, pixels per frame: dx 2..5, dy -5..4
    int rotation;  // degrees, 0..358 (even)
    int zoom;      // divisor of the base radii, 40 down to 1
};

// The state of the current title call; begin_title() resets all of it.
extern std::array<letter_type, logo_length> letters;
extern int letters_home;   // letters snapped into their slots, 0..logo_length
extern int frame;          // frame number, 0 before the first frame, then 1, 2 ...
extern outline_type outline;
extern int done;           // 1 once an input ends the call (after the current frame)
extern int quit;           // 1 when the player asked to quit the program

int title();         // 1 when the player asked to quit, 0 when a game is to be played
void begin_title();  // the random start of a call
// One frame: events in, frame drawn into the screen; true when it holds something new to
// show. While the controls card is open the title stands still under it: only the events
// are taken (and the card drawn again when it must be).
bool title_frame();
// After a frame was shown: the controls card taken off the picture again (play/game's).
void title_frame_shown();
// While the window is minimised, in place of a frame: the events in, then a wait.
void idle_while_minimised();
bool title_done();   // the done flag of the current call
int title_quit();    // the quit flag of the current call

// The x of the slot of logo letter i (0-based); every slot's y is logo_y.
int slot_x(int i);
// One fly-in step of a letter towards its slot at (hx, logo_y). Returns true when this
// step snapped it home; a letter standing on its slot stays there and returns false.
bool update_letter(letter_type &letter, int hx);
// One input event: sets done and quit, may clear play::game_pending.
void handle_event(const SDL_Event &event);

}  // namespace title

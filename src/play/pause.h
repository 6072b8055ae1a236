// play/pause: the picture shown while the game is paused: the last frame of play as it
// was, with "PAUSED" over it. Owns a copy of that frame (in storage of its own), taken when
// the pause begins and dropped when it ends; the game loop (play/game) decides when.
#pragma once

namespace play {

constexpr char paused_text[] = "PAUSED";
constexpr int paused_size = 20;                           // glyph size, pixels
constexpr int paused_length = sizeof paused_text - 1;
constexpr int paused_x = (480 - paused_length * (paused_size + 3)) / 2;  // centred on the
constexpr int paused_y = (272 - 2 * paused_size) / 2;                    // playfield

// Copies the screen as it is now; false (and nothing held) when that failed.
bool hold_frame();
// The held copy back onto the screen (also onto a new display) and "PAUSED" over it; the
// text alone over what the screen shows when nothing could be held.
void draw_paused();
// "PAUSED" over whatever the screen shows (also a replay's viewer's pause).
void draw_paused_text();
// The held copy back onto the screen, without the text (under the controls card).
void draw_held_frame();
// Drops the held copy.
void release_frame();

}  // namespace play

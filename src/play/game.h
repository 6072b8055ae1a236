// play/game: the game loop and the ship. game() runs one game frame by frame; game_frame()
// is the body of one frame without the flip and the pacing, so tests can drive it with
// pushed SDL events on the dummy video driver. Owns the loop's values below.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace play {

// Values that live while game() runs; begin_game() sets them all to 0.
extern int32_t frame_count;     // frames since the game was entered; the first frame is 1
extern int32_t live_asteroids;  // asteroids found alive by this frame's asteroid step
extern int32_t done;            // leave the loop once this frame is finished
extern int32_t quit;            // a quit was requested; the result of game()
extern int32_t turn_left;       // input flags, kept from frame to frame
extern int32_t turn_right;
extern int32_t thrust;
extern int32_t force_respawn;

void begin_game();              // entry: new game or continue; hides the cursor
void handle_event(const SDL_Event &event);
void game_frame();              // frame steps up to the level advance: events in, frame drawn
int end_game();                 // exit: high score, cursor; returns quit
int game();                     // the whole loop, flipped and paced to 50 frames a second

void kill_ship(int asteroid_index);  // the ship's death on contact with asteroid i
void draw_ship();

}  // namespace play

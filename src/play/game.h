// play/game: the game loop and the ship. game() runs one game frame by frame; game_frame()
// is the body of one frame without the flip and the pacing, so tests can drive it with
// pushed SDL events on the dummy video driver. Owns the loop's values below, the pause
// among them: while paused no frame of play runs, and the screen holds the last one with
// "PAUSED" over it (play/pause), or the controls card (play/controls_card).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace play {

extern int32_t playing;  // 1 from begin_game() to end_game(): the game loop runs (not the title)

// Values that live while game() runs; begin_game() sets them all to 0.
extern int32_t frame_count;     // frames since the game was entered; the first frame is 1
extern int32_t live_asteroids;  // asteroids found alive by this frame's asteroid step
extern int32_t done;            // leave the loop once this frame is finished
extern int32_t quit;            // a quit was requested; the result of game()
extern int32_t turn_left;       // input flags, kept from frame to frame
extern int32_t turn_right;
extern int32_t thrust;
extern int32_t force_respawn;

// How the current pause began; paused is 0 while the game runs.
constexpr int32_t pause_by_key = 1;     // P or Pause; only they resume
constexpr int32_t pause_by_window = 2;  // focus lost or minimised; any key of the game resumes
constexpr int32_t pause_by_card = 3;    // F1's controls card over the last frame; the next
                                        // key, button or click closes it and play goes on
extern int32_t paused;

void begin_game();              // entry: new game or continue; hides the cursor
void handle_event(const SDL_Event &event);
// One frame: events in, then (unless paused) the steps up to the level advance, the frame
// drawn. True when the screen holds something new to flip.
bool game_frame();
// After a frame was shown: the controls card, when it is open, taken off the picture again
// (the loop's own picture is what the game holds, and what a replay checks).
void frame_shown();
int end_game();                 // exit: high score, cursor; returns quit
int game();                     // the whole loop, flipped and paced to 50 frames a second

void kill_ship(int asteroid_index);  // the ship's death on contact with asteroid i
void draw_ship();                    // the ship, and its flame under thrust
void draw_hull();                    // the ship alone

}  // namespace play

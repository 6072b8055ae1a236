// play/window: what play and the title know of the window around them: whether it is
// minimised, when it has lost the player (input focus gone, or minimised), the keys that
// switch between window and full screen, and the waits: while nothing on the screen moves,
// and after each frame. Owns the minimised flag, which both loops feed their
// SDL_ACTIVEEVENTs, and the pacing flag, which a timedemo sets to skip the waits.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace play {

extern int32_t minimised;  // 1 from a minimise until the window is shown again
extern int32_t unpaced;    // 1 while the loops run as fast as they can (a timedemo)

constexpr Uint32 idle_ms = 50;  // between looks at the event queue while nothing moves

// Follows the window's state from an SDL_ACTIVEEVENT. True when the event took the input
// focus or the whole window away from the player (the mouse leaving does not count).
bool note_active_event(const SDL_ActiveEvent &active);
// F11, or Return or keypad Enter with an Alt key held.
bool is_fullscreen_key(const SDL_keysym &key);
// One wait while nothing moves: the process sleeps rather than drawing frames.
void idle_wait();
// The rest of a frame's time, slept by the loops after a frame faster than their pace.
void frame_delay(Uint32 ms);

}  // namespace play

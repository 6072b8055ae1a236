// play/window: what play and the title know of the window around them: whether it is
// minimised, when it has lost the player (input focus gone, or minimised), the keys that
// switch between window and full screen, and the wait while nothing on the screen moves.
// Owns the minimised flag; both loops feed it their SDL_ACTIVEEVENTs.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace play {

extern int32_t minimised;  // 1 from a minimise until the window is shown again

constexpr Uint32 idle_ms = 50;  // between looks at the event queue while nothing moves

// Follows the window's state from an SDL_ACTIVEEVENT. True when the event took the input
// focus or the whole window away from the player (the mouse leaving does not count).
bool note_active_event(const SDL_ActiveEvent &active);
// F11, or Return or keypad Enter with an Alt key held.
bool is_fullscreen_key(const SDL_keysym &key);
// One wait while nothing moves: the process sleeps rather than drawing frames.
void idle_wait();

}  // namespace play

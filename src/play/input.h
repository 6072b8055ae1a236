// play/input: where the title and the game loop take their events from. Every event either
// loop handles comes through poll_event, once per frame until it answers false, so that
// whatever stands between the player and the game (a recording, a playback, the player's
// own keys) sits in this one place. What the player does live passes the window first
// (a resize, a click's place on the picture) and then the player's controls
// (play/controls).
#pragma once

#include "play/controls.h"

#include <SDL.h>

namespace play {

// The next event for the loop that asks, as SDL_PollEvent gives it but translated for that
// loop: false once none waits.
bool poll_event(SDL_Event &event, input_context context);

}  // namespace play

// play/input: where the title and the game loop take their events from. Every event either
// loop handles comes through poll_event, once per frame until it answers false, so that
// whatever stands between the player and the game (a recording, a playback, the player's
// own keys) sits in this one place.
#pragma once

#include <SDL.h>

namespace play {

// The next event for the loop that asks, as SDL_PollEvent gives it: false once none waits.
bool poll_event(SDL_Event &event);

}  // namespace play

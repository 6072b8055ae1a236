// play/input: where the title and the game loop take their events from. Every event either
// loop handles comes through poll_event, once per frame until it answers false, so that
// whatever stands between the player and the game (a recording, a playback, the player's
// own keys) sits in this one place. In order: the source (SDL's queue, or a replay); for
// live events only, the window (a resize, a click's place on the picture) and the
// player's controls (play/controls: a joystick's hat, or a d-pad of buttons, arrives as
// the keys and buttons of its actions); the recorder; the loop. A replay so holds what
// reached the loop, and plays back the same whatever keys its viewer has.
#pragma once

#include "play/controls.h"

#include <SDL.h>

namespace play {

// The next event for the loop that asks, as SDL_PollEvent gives it but translated for that
// loop: false once none waits.
bool poll_event(SDL_Event &event, input_context context);

// What a replay puts between SDL's queue and the loops (replay/replay sets them; all
// null in a plain game). A pass is one run of poll_event calls up to its false answer:
// one frame of either loop, or one look at the events while nothing moves.
struct event_hooks {
    void (*pass_begins)() = nullptr;           // before the first event of each pass
    bool (*replayed)(SDL_Event &) = nullptr;   // the source in place of SDL's queue
    void (*taken)(const SDL_Event &) = nullptr;  // sees every event that reaches the loop
};
// Sets the hooks; the next poll_event begins a pass.
void set_event_hooks(const event_hooks &hooks);

// Where a joystick gives its d-pad as four buttons (the browser's standard gamepad), way_of
// names the hat's way (SDL_HAT_UP ...) a button stands for, or 0: such a button is still
// that button, and also that way of the hat (play/controls). Null: no joystick does.
void set_dpad_buttons(int (*way_of)(const SDL_JoyButtonEvent &button));
const event_hooks &current_event_hooks();

}  // namespace play

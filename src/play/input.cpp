#include "play/input.h"

namespace play {

namespace {

event_hooks hooks;
bool in_pass = false;  // a pass has begun and poll_event has not yet answered false

}  // namespace

void set_event_hooks(const event_hooks &new_hooks)
{
    hooks = new_hooks;
    in_pass = false;
}

const event_hooks &current_event_hooks()
{
    return hooks;
}

bool poll_event(SDL_Event &event)
{
    if (!in_pass && hooks.pass_begins != nullptr)
        hooks.pass_begins();
    in_pass = true;
    // A replay holds what reached the game: it comes as it was, past any translation of
    // the live keys.
    const bool got = hooks.replayed != nullptr ? hooks.replayed(event) : SDL_PollEvent(&event) != 0;
    if (!got) {
        in_pass = false;
        return false;
    }
    if (hooks.taken != nullptr)
        hooks.taken(event);
    return true;
}

}  // namespace play

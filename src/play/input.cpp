#include "play/input.h"

#include "render/target.h"

namespace play {

namespace {

// The place of a mouse event on the picture (SDL's types for it differ from SDL to SDL).
template <typename Coordinate>
void place_on_picture(Coordinate &x, Coordinate &y)
{
    int px = x;
    int py = y;
    render::to_picture(px, py);
    x = Coordinate(px);
    y = Coordinate(py);
}

// A live event as the loop knows it: false when nothing of it is left for the loop.
bool live_event(SDL_Event &event, input_context context)
{
    switch (event.type) {
    case SDL_VIDEORESIZE:
        render::note_resize(event.resize.w, event.resize.h);  // followed once the queue is empty
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        place_on_picture(event.button.x, event.button.y);
        return true;
    case SDL_MOUSEMOTION:
        place_on_picture(event.motion.x, event.motion.y);
        return true;
    default:
        return translate_event(event, context);
    }
}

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

bool pass_under_way()
{
    return in_pass;
}

void put_back_event_hooks(const event_hooks &new_hooks, bool under_way)
{
    hooks = new_hooks;
    in_pass = under_way;
}

bool poll_event(SDL_Event &event, input_context context)
{
    if (!in_pass && hooks.pass_begins != nullptr)
        hooks.pass_begins();
    in_pass = true;
    // A replay holds what reached the game: it comes as it was, past any translation of
    // the live keys.
    const bool replaying = hooks.replayed != nullptr;
    for (;;) {
        const bool got = replaying ? hooks.replayed(event) : SDL_PollEvent(&event) != 0;
        if (!got) {
            in_pass = false;
            if (!replaying)
                render::follow_resize();
            return false;
        }
        if (replaying || live_event(event, context))
            break;
    }
    if (hooks.taken != nullptr)
        hooks.taken(event);
    return true;
}

}  // namespace play

#include "play/input.h"

#include "render/target.h"

#include <array>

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

// Events made from one live event beyond the first (a hat's move lets go of a way and
// takes another), handed out before the next is taken from SDL.
std::array<SDL_Event, 5> queued{};
int queued_count = 0;
int queued_next = 0;

int (*dpad_way_hook)(const SDL_JoyButtonEvent &) = nullptr;

// A button of a d-pad given as buttons: the button as ever, and also the way of the hat
// it stands for (both, or either, may be for the loop).
bool dpad_button(SDL_Event &event, input_context context, int way)
{
    SDL_Event turned;
    const bool turns = translate_hat_way(way, event.type == SDL_JOYBUTTONDOWN, context, turned);
    const bool passed = translate_event(event, context);
    if (!turns)
        return passed;
    if (!passed) {
        event = turned;
        return true;
    }
    queued[0] = turned;
    queued_count = 1;
    queued_next = 0;
    return true;
}

// A live event as the loop knows it: false when nothing of it is left for the loop.
bool live_event(SDL_Event &event, input_context context)
{
    switch (event.type) {
    case SDL_JOYHATMOTION: {
        std::array<SDL_Event, 4> made;
        const int count = translate_hat(event.jhat, context, made);
        if (count == 0)
            return false;
        event = made[0];
        for (int i = 1; i < count; ++i)
            queued[std::size_t(i - 1)] = made[std::size_t(i)];
        queued_count = count - 1;
        queued_next = 0;
        return true;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (dpad_way_hook != nullptr)
            if (const int way = dpad_way_hook(event.jbutton); way != 0)
                return dpad_button(event, context, way);
        return translate_event(event, context);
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

void set_dpad_buttons(int (*way_of)(const SDL_JoyButtonEvent &button))
{
    dpad_way_hook = way_of;
}

void set_event_hooks(const event_hooks &new_hooks)
{
    hooks = new_hooks;
    in_pass = false;
}

const event_hooks &current_event_hooks()
{
    return hooks;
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
        if (!replaying && queued_next < queued_count) {
            event = queued[std::size_t(queued_next++)];
            break;
        }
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

/*
 * Builds SDL events by hand and queues them. Each builder starts from a zeroed event, so whatever
 * it leaves out, such as a key's modifiers, reads 0, and then fills the union member that goes
 * with the type. The result is a plain value that a caller can alter before giving it to
 * push_event.
 */
#include "support/events.h"

SDL_Event key_event(SDLKey key, Uint8 type)
{
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    // The state is derived from the type so that the two agree; anything but SDL_KEYDOWN counts as
    // a release.
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = key;
    return event;
}

SDL_Event joy_button_event(Uint8 button, Uint8 type)
{
    SDL_Event event{};
    event.type = type;
    event.jbutton.type = type;
    event.jbutton.which = 0;
    event.jbutton.button = button;
    event.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    return event;
}

SDL_Event joy_axis_event(Uint8 axis, Sint16 value)
{
    SDL_Event event{};
    event.type = SDL_JOYAXISMOTION;
    event.jaxis.type = SDL_JOYAXISMOTION;
    event.jaxis.axis = axis;
    event.jaxis.value = value;
    return event;
}

SDL_Event joy_hat_event(Uint8 hat, Uint8 value)
{
    SDL_Event event{};
    event.type = SDL_JOYHATMOTION;
    event.jhat.type = SDL_JOYHATMOTION;
    event.jhat.hat = hat;
    event.jhat.value = value;
    return event;
}

SDL_Event mouse_button_event(int x, int y, Uint8 button, Uint8 type)
{
    SDL_Event event{};
    event.type = type;
    event.button.type = type;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    // SDL 1.2 keeps button positions in 16 unsigned bits, so -1 would arrive as 65535.
    event.button.x = Uint16(x);
    event.button.y = Uint16(y);
    return event;
}

SDL_Event quit_event()
{
    SDL_Event event{};
    event.type = SDL_QUIT;
    return event;
}

bool push_event(SDL_Event event)
{
    // SDL copies the event into its queue, so the address of the parameter need not outlive the
    // call.
    return SDL_PushEvent(&event) == 0;
}

SDL_Event active_event(Uint8 gain, Uint8 state)
{
    SDL_Event event{};
    event.type = SDL_ACTIVEEVENT;
    event.active.type = SDL_ACTIVEEVENT;
    event.active.gain = gain;
    event.active.state = state;
    return event;
}

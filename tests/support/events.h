// Test support: SDL events as the keyboard, the joystick and the mouse deliver them, for
// the tests to push onto SDL's queue before running a frame.
#pragma once

#include <SDL.h>

SDL_Event key_event(SDLKey key, Uint8 type);                    // SDL_KEYDOWN or SDL_KEYUP
SDL_Event joy_button_event(Uint8 button, Uint8 type);           // SDL_JOYBUTTONDOWN or UP
SDL_Event joy_axis_event(Uint8 axis, Sint16 value);
SDL_Event joy_hat_event(Uint8 hat, Uint8 value);                  // SDL_HAT_* bits
SDL_Event mouse_button_event(int x, int y, Uint8 button, Uint8 type);  // SDL_MOUSEBUTTON*
SDL_Event quit_event();
// The window gained (1) or lost (0) the given SDL_APP* states.
SDL_Event active_event(Uint8 gain, Uint8 state);

// Pushes the event; false (with SDL's error) when the queue refused it.
bool push_event(SDL_Event event);

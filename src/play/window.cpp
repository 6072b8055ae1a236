#include "play/window.h"

namespace play {

int32_t minimised = 0;
int32_t unpaced = 0;

bool note_active_event(const SDL_ActiveEvent &active)
{
    if (active.state & SDL_APPACTIVE)
        minimised = active.gain ? 0 : 1;
    // A window that takes the keyboard is on the screen, whatever the window manager said.
    if (active.gain && (active.state & SDL_APPINPUTFOCUS))
        minimised = 0;
    return !active.gain && (active.state & (SDL_APPACTIVE | SDL_APPINPUTFOCUS)) != 0;
}

bool is_fullscreen_key(const SDL_keysym &key)
{
    if (key.sym == SDLK_F11)
        return true;
    return (key.sym == SDLK_RETURN || key.sym == SDLK_KP_ENTER) && (key.mod & KMOD_ALT) != 0;
}

void idle_wait()
{
    if (!unpaced)
        SDL_Delay(idle_ms);
}

void frame_delay(Uint32 ms)
{
    if (!unpaced)
        SDL_Delay(ms);
}

}  // namespace play

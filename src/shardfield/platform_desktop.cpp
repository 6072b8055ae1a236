// The desktop side of the platform seam (the window and its picture are shardfield/display).
#include "shardfield/platform.h"

#include "render/target.h"

#include <cstdlib>

namespace shardfield {

unsigned int start_seed(unsigned int clock_seed)
{
    return clock_seed;
}

SDL_Surface *drawing_surface(SDL_Surface *display)
{
    return display;
}

SDL_Surface *display_format(SDL_Surface *picture)
{
    // The picture the game draws into is in the display's format when it is made, the
    // same conversion SDL_DisplayFormat does, and stays so whatever display follows.
    if (render::screen == nullptr)
        return SDL_DisplayFormat(picture);
    return SDL_ConvertSurface(picture, render::screen->format, SDL_SWSURFACE);
}

bool display_switches()
{
    return true;
}

bool claim_saved_game(const char *)
{
    return true;  // claimed by state_file for now
}

void persist_state()
{
    // The state file on disk is already where it lasts.
}

void end_program(int status)
{
    std::exit(status);
}

}  // namespace shardfield

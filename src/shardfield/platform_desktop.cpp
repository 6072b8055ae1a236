// The desktop side of the platform seam: SDL's display is the drawing surface itself.
#include "shardfield/platform.h"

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
    return SDL_DisplayFormat(picture);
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

#include "fuzz_display.h"

#include "render/target.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

void open_fuzz_display(const char *target)
{
    render::set_target(SDL_SetVideoMode(render::screen_width, render::screen_height,
                                        render::screen_depth, SDL_SWSURFACE));
    // A plain background in the display's format, blitted every frame as in the game.
    render::set_background(SDL_CreateRGBSurface(SDL_SWSURFACE, render::screen_width,
                                                render::screen_height, 16, 0xf800, 0x07e0,
                                                0x001f, 0));
    if (!render::screen || !render::bkgd) {
        std::fprintf(stderr, "%s: no display: %s\n", target, SDL_GetError());
        std::abort();
    }
}

#include "render/target.h"

#include "render/line.h"

namespace render {

SDL_Surface *screen = nullptr;
SDL_Surface *bkgd = nullptr;
int fullscreen = 0;

void set_target(SDL_Surface *surface)
{
    screen = surface;
    forget_screen_format();
}

void set_background(SDL_Surface *picture)
{
    bkgd = picture;
}

}  // namespace render

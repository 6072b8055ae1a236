#include "render/target.h"

#include "render/line.h"
#include "render/restore.h"

namespace render {

SDL_Surface *screen = nullptr;
SDL_Surface *bkgd = nullptr;
int fullscreen = 0;

void set_target(SDL_Surface *surface)
{
    screen = surface;
    forget_screen_format();
    forget_drawn_areas();
}

void set_background(SDL_Surface *picture)
{
    bkgd = picture;
    forget_drawn_areas();
}

}  // namespace render

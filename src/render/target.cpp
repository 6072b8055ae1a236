#include "render/target.h"

#include "render/line.h"
#include "render/restore.h"

namespace render {

SDL_Surface *screen = nullptr;
SDL_Surface *bkgd = nullptr;
int fullscreen = 0;

namespace {

display_hook reopen_display = nullptr;
display_hook settle_display = nullptr;

}  // namespace

void set_target(SDL_Surface *surface)
{
    screen = surface;
    forget_screen_format();
    forget_drawn_areas();
}

void set_background(SDL_Surface *picture)
{
    bkgd = picture;
    forget_picture();
}

void set_display_hooks(display_hook reopen, display_hook settle)
{
    reopen_display = reopen;
    settle_display = settle;
}

bool toggle_fullscreen()
{
    if (screen == nullptr)
        return false;
    const int want = fullscreen ? 0 : 1;
    // SDL's own switch keeps the surface and its pixels; it only works on the display.
    if (screen == SDL_GetVideoSurface() && SDL_WM_ToggleFullScreen(screen) &&
        ((screen->flags & SDL_FULLSCREEN) != 0) == (want == 1)) {
        fullscreen = want;
        if (settle_display != nullptr)
            settle_display(want);
        return true;
    }
    return reopen_display != nullptr && reopen_display(want);
}

}  // namespace render

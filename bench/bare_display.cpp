// The floor under the game's presentation: a bare SDL loop that opens the display as the
// game does (32 bits, the window's first size, SDL's presentation defaults, following
// resizes), changes one cell of it (32 x 16 pixels) 50 times a second and shows that, with
// nothing of the game around it. Measured like the game (bench/cpu_under_xvfb.sh, it is
// named "Shardfield"), it is what SDL itself costs per frame shown on a display of that size.
//
//   [SHARDFIELD_BARE_FLIP=1] shardfield_bare_display [--fullscreen]
//
// --fullscreen opens full screen at the screen's size, as the game does by default.
// SHARDFIELD_BARE_FLIP=1 shows the whole display each frame (SDL_Flip) instead of the one
// cell (SDL_UpdateRects), as a game does that enlarges all of its picture each frame.
#include "render/target.h"
#include "platform/window_scale.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

SDL_Surface *open_window(int w, int h, Uint32 flags = SDL_RESIZABLE)
{
    return SDL_SetVideoMode(w, h, 32, SDL_HWSURFACE | SDL_DOUBLEBUF | flags);
}

}  // namespace

int main(int argc, char **argv)
{
    const bool flip = std::getenv("SHARDFIELD_BARE_FLIP") != nullptr;
    const bool full = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
    shardfield::apply_presentation_defaults();
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    const SDL_VideoInfo *info = SDL_GetVideoInfo();
    const double scale = shardfield::first_window_scale(0, info->current_w, info->current_h);
    SDL_Surface *display = full ? open_window(info->current_w, info->current_h, SDL_FULLSCREEN)
                                : open_window(int(render::screen_width * scale),
                                              int(render::screen_height * scale));
    if (display == nullptr) {
        std::fprintf(stderr, "SDL_SetVideoMode: %s\n", SDL_GetError());
        return 1;
    }
    SDL_WM_SetCaption("Shardfield", "Shardfield");
    for (Uint32 frame = 0;; ++frame) {
        const Uint32 start = SDL_GetTicks();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT)
                return 0;
            if (event.type == SDL_VIDEORESIZE && open_window(event.resize.w, event.resize.h))
                display = SDL_GetVideoSurface();
        }
        SDL_Rect cell = {Sint16(frame % 15 * 32), 128, 32, 16};
        SDL_FillRect(display, &cell, SDL_MapRGB(display->format, Uint8(frame), 0, 0));
        if (flip) {
            SDL_Flip(display);
        } else {
            SDL_UpdateRects(display, 1, &cell);
            SDL_PumpEvents();  // as the game does: sdl12-compat shows a part at the next look
        }
        const Uint32 spent = SDL_GetTicks() - start;
        if (spent < 20)
            SDL_Delay(20 - spent);
    }
}

#include "play/pause.h"

#include "render/font.h"
#include "render/line.h"
#include "render/target.h"

#include <SDL.h>

namespace play {

namespace {

SDL_Surface *held = nullptr;  // the frame of play under the text, in the screen's format

}  // namespace

bool hold_frame()
{
    release_frame();
    SDL_Surface *screen = render::screen;
    if (screen == nullptr)
        return false;
    held = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
    return held != nullptr;
}

void draw_paused()
{
    SDL_Surface *screen = render::screen;
    if (screen == nullptr)
        return;
    // A display opened again since the pause (full screen) may have another format: the
    // blit converts.
    if (held != nullptr)
        SDL_BlitSurface(held, nullptr, screen, nullptr);
    // Bold pale yellow with the lines' black shadow reads over the dark sky and the planet.
    const render::color_type colour = render::mkcolor(255, 240, 160);
    render::draw_text(paused_text, paused_x, paused_y, paused_size, colour);
    render::draw_text(paused_text, paused_x + 1, paused_y + 1, paused_size, colour);
}

void release_frame()
{
    SDL_FreeSurface(held);  // null is fine
    held = nullptr;
}

}  // namespace play

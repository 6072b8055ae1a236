#include "bench_support.h"

#include "render/restore.h"
#include "render/target.h"

#include <cstdio>
#include <cstring>

namespace bench {

bool open_display()
{
    using namespace render;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return false;
    }
    // The game's own mode; on the dummy driver it is a plain memory surface.
    SDL_Surface *display = SDL_SetVideoMode(screen_width, screen_height, screen_depth,
                                            SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!display || display->format->BytesPerPixel != 2) {
        std::fprintf(stderr, "no 16-bit display: %s\n", SDL_GetError());
        return false;
    }
    set_target(display);
    // A background with detail in every pixel, converted to the display's format as the
    // game converts its picture, so the blit is the same straight copy.
    SDL_Surface *picture = SDL_CreateRGBSurface(SDL_SWSURFACE, screen_width, screen_height,
                                                24, 0xff, 0xff00, 0xff0000, 0);
    if (!picture) {
        std::fprintf(stderr, "SDL_CreateRGBSurface: %s\n", SDL_GetError());
        return false;
    }
    for (int y = 0; y < screen_height; ++y) {
        Uint8 *row = static_cast<Uint8 *>(picture->pixels) + y * picture->pitch;
        for (int x = 0; x < screen_width; ++x) {
            row[3 * x] = Uint8(x);
            row[3 * x + 1] = Uint8(y);
            row[3 * x + 2] = Uint8(x ^ y);
        }
    }
    SDL_Surface *background = SDL_DisplayFormat(picture);
    SDL_FreeSurface(picture);
    if (!background) {
        std::fprintf(stderr, "SDL_DisplayFormat: %s\n", SDL_GetError());
        return false;
    }
    set_background(background);
    return true;
}

void clear_screen(Uint16 pixel)
{
    SDL_Surface *s = render::screen;
    for (int y = 0; y < s->h; ++y) {
        Uint8 *row = static_cast<Uint8 *>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x)
            std::memcpy(row + 2 * x, &pixel, 2);
    }
    render::forget_drawn_areas();  // written behind render's back
}

long count_pixels_other_than(Uint16 pixel)
{
    const SDL_Surface *s = render::screen;
    long count = 0;
    for (int y = 0; y < s->h; ++y) {
        const Uint8 *row = static_cast<const Uint8 *>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            Uint16 v;
            std::memcpy(&v, row + 2 * x, 2);
            count += v != pixel;
        }
    }
    return count;
}

}  // namespace bench

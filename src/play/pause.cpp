#include "play/pause.h"

#include "render/font.h"
#include "render/line.h"
#include "render/target.h"

#include <SDL.h>

#include <cstddef>
#include <cstring>

namespace play {

namespace {

// The frame of play under the text, copied byte for byte into storage of our own: no
// allocation when a pause begins, and no SDL surface calls, which in the browser go to
// canvases that know nothing of the game's own drawing surface.
constexpr std::size_t held_capacity =
    std::size_t(render::screen_width) * render::screen_height * 4;
Uint8 held_pixels[held_capacity];

// What the copy was taken from; it goes back only onto a screen of the same shape.
struct held_shape {
    bool valid;
    int w, h;
    Uint8 bytes_per_pixel;
    Uint32 rmask, gmask, bmask;
};
held_shape held = {};

bool same_shape(const SDL_Surface *s)
{
    const SDL_PixelFormat *f = s->format;
    return held.valid && f != nullptr && s->w == held.w && s->h == held.h &&
           f->BytesPerPixel == held.bytes_per_pixel && f->Rmask == held.rmask &&
           f->Gmask == held.gmask && f->Bmask == held.bmask;
}

// Copies every row between the screen and the held pixels, locked where SDL asks for it.
bool copy_rows(SDL_Surface *s, bool to_screen)
{
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return false;
    const bool ok = s->pixels != nullptr;
    const std::size_t row = std::size_t(s->w) * s->format->BytesPerPixel;
    for (int y = 0; ok && y < s->h; ++y) {
        Uint8 *screen_row = static_cast<Uint8 *>(s->pixels) + std::size_t(y) * s->pitch;
        Uint8 *held_row = held_pixels + std::size_t(y) * row;
        if (to_screen)
            std::memcpy(screen_row, held_row, row);
        else
            std::memcpy(held_row, screen_row, row);
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return ok;
}

}  // namespace

bool hold_frame()
{
    release_frame();
    SDL_Surface *screen = render::screen;
    if (screen == nullptr || screen->format == nullptr || screen->w <= 0 || screen->h <= 0 ||
        std::size_t(screen->w) * screen->h * screen->format->BytesPerPixel > held_capacity)
        return false;
    const SDL_PixelFormat *f = screen->format;
    held = {true, screen->w, screen->h, f->BytesPerPixel, f->Rmask, f->Gmask, f->Bmask};
    held.valid = copy_rows(screen, false);
    return held.valid;
}

void draw_paused()
{
    SDL_Surface *screen = render::screen;
    if (screen == nullptr)
        return;
    // A display opened again since the pause (full screen) of another shape shows the text
    // over what it holds.
    if (same_shape(screen))
        copy_rows(screen, true);
    // Bold pale yellow with the lines' black shadow reads over the dark sky and the planet.
    const render::color_type colour = render::mkcolor(255, 240, 160);
    render::draw_text(paused_text, paused_x, paused_y, paused_size, colour);
    render::draw_text(paused_text, paused_x + 1, paused_y + 1, paused_size, colour);
}

void release_frame()
{
    held.valid = false;
}

}  // namespace play

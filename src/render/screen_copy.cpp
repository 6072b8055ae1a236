/*
 * Saves the screen's pixels into the caller's buffer, writes them back later, and darkens the
 * screen in place. Taking a copy records the size, pixel layout and digest beside the pixels;
 * putting it back compares that shape first. Both directions share one row copier. The two
 * functions that write to the screen mark it as changed whole, since the tile marks do not cover
 * their writes.
 */
#include "render/screen_copy.h"

#include "render/changes.h"
#include "render/restore.h"

#include <cstring>

namespace render {

namespace {

bool same_shape(const screen_copy &copy, const SDL_Surface *s)
{
    // Pitch is not compared: the copy's rows are packed without padding, so a screen of another
    // pitch can still take them.
    const SDL_PixelFormat *f = s->format;
    return copy.valid && f != nullptr && s->w == copy.w && s->h == copy.h &&
           f->BytesPerPixel == copy.bytes_per_pixel && f->Rmask == copy.rmask &&
           f->Gmask == copy.gmask && f->Bmask == copy.bmask;
}

// Copies every row between the screen and the copy, locked where SDL asks for it.
bool copy_rows(SDL_Surface *s, Uint8 *pixels, bool to_screen)
{
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return false;
    // Read only after the lock, since SDL may supply the pixel pointer just while the surface is
    // locked. A null one skips the loop but still reaches the unlock.
    const bool ok = s->pixels != nullptr;
    const std::size_t row = std::size_t(s->w) * s->format->BytesPerPixel;
    for (int y = 0; ok && y < s->h; ++y) {
        Uint8 *screen_row = static_cast<Uint8 *>(s->pixels) + std::size_t(y) * s->pitch;
        Uint8 *copy_row = pixels + std::size_t(y) * row;
        if (to_screen)
            std::memcpy(screen_row, copy_row, row);
        else
            std::memcpy(copy_row, screen_row, row);
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return ok;
}

}  // namespace

bool take_screen_copy(screen_copy &copy)
{
    // Cleared first, so that every early return leaves a copy put_screen_copy refuses.
    copy.valid = false;
    SDL_Surface *s = screen;
    if (s == nullptr || s->format == nullptr || s->w <= 0 || s->h <= 0 ||
        std::size_t(s->w) * s->h * s->format->BytesPerPixel > screen_copy_capacity)
        return false;
    const SDL_PixelFormat *f = s->format;
    copy.w = s->w;
    copy.h = s->h;
    copy.bytes_per_pixel = f->BytesPerPixel;
    copy.rmask = f->Rmask;
    copy.gmask = f->Gmask;
    copy.bmask = f->Bmask;
    copy.digest = current_digest();
    copy.valid = copy_rows(s, copy.pixels, false);
    return copy.valid;
}

bool put_screen_copy(const screen_copy &copy)
{
    SDL_Surface *s = screen;
    if (s == nullptr || !same_shape(copy, s))
        return false;
    forget_shown_frame();  // the whole screen is written
    put_digest_back(copy.digest);
    return copy_rows(s, copy.pixels, true);
}

void dim_screen()
{
    SDL_Surface *s = screen;
    if (s == nullptr || s->format == nullptr || s->pixels == nullptr ||
        (s->format->BytesPerPixel != 2 && s->format->BytesPerPixel != 4))
        return;
    // In 5-6-5 the masks F800, 07E0 and 001F give keep = 39E7 (hex). White, FFFF, shifts to 3FFF
    // and is masked to 39E7: red 31 becomes 7, green 63 becomes 15, blue 31 becomes 7.
    const SDL_PixelFormat *f = s->format;
    // Each channel shifted down by two, its top bits cleared of those from the next.
    const Uint32 keep = ((f->Rmask >> 2) & f->Rmask) | ((f->Gmask >> 2) & f->Gmask) |
                        ((f->Bmask >> 2) & f->Bmask);
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return;
    for (int y = 0; y < s->h; ++y) {
        Uint8 *row = static_cast<Uint8 *>(s->pixels) + std::size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            if (f->BytesPerPixel == 2) {
                Uint16 v;
                std::memcpy(&v, row + 2 * x, 2);
                v = Uint16((v >> 2) & keep);
                std::memcpy(row + 2 * x, &v, 2);
            } else {
                Uint32 v;
                std::memcpy(&v, row + 4 * x, 4);
                // Alpha is put back from the unshifted pixel, so only the colours darken.
                v = ((v >> 2) & keep) | (v & f->Amask);
                std::memcpy(row + 4 * x, &v, 4);
            }
        }
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    forget_drawn_areas();
    forget_shown_frame();  // every pixel changed
}

}  // namespace render

#include "platform/display.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace shardfield {

display_settings_type display_settings;

using render::screen_depth;
using render::screen_height;
using render::screen_width;

namespace {

// The display is asked for at 32 bits, the screen's own depth nearly everywhere, so that
// SDL hands its pixels on as they are; the picture stays 16-bit, and each of its pixel
// values is widened through `wide`, SDL's own conversion of it to the display's format.
constexpr int display_depth = 32;

SDL_Surface *display = nullptr;  // the display SDL opened, or null
SDL_Surface *picture = nullptr;  // what the game draws into (render::screen), or null
int window_w = screen_width;     // the window's size, pixels, kept while in full screen
int window_h = screen_height;
int desktop_w = 0;               // the screen's size, pixels; 0 when not known
int desktop_h = 0;
std::array<Uint32, 65536> wide{};  // each 16-bit picture value in the display's format
SDL_PixelFormat wide_for{};        // the format `wide` is for; BytesPerPixel 0: none yet

bool same_format(const SDL_PixelFormat *a, const SDL_PixelFormat *b)
{
    return a->BytesPerPixel == b->BytesPerPixel && a->Rmask == b->Rmask &&
           a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == b->Amask;
}

SDL_Surface *set_mode(int w, int h, Uint32 flags)
{
    const Uint32 mode = SDL_HWSURFACE | SDL_DOUBLEBUF | flags;
    // Only full screen is limited to the screen's modes: a window may be larger than the
    // screen (sdl12-compat's SDL_VideoModeOK refuses that too).
    if ((flags & SDL_FULLSCREEN) != 0 && SDL_VideoModeOK(w, h, display_depth, mode) == 0) {
        SDL_SetError("the display offers no full-screen mode of %d x %d at %d bits", w, h,
                     display_depth);  // SDL gives no reason of its own here
        return nullptr;
    }
    return SDL_SetVideoMode(w, h, display_depth, mode);
}

// One pixel of any format onto one of any other, through its colour: for a display whose
// format is not the picture's (no SDL 1.2 gives one for 16 bits, but nothing forbids it).
Uint32 read_pixel(const SDL_Surface *s, int x, int y)
{
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + y * s->pitch +
                     x * s->format->BytesPerPixel;
    switch (s->format->BytesPerPixel) {
    case 1: return *p;
    case 2: { Uint16 v; std::memcpy(&v, p, 2); return v; }
    case 3: return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
    default: { Uint32 v; std::memcpy(&v, p, 4); return v; }
    }
}

void scale_through_colours(const SDL_Surface *from, SDL_Surface *to,
                           render::picture_place_type place, SDL_Rect rows)
{
    for (int y = rows.y; y < rows.y + rows.h; ++y) {
        const int py = (y - place.y) / place.scale;
        for (int x = rows.x; x < rows.x + rows.w; ++x) {
            const int px = (x - place.x) / place.scale;
            Uint8 r, g, b;
            SDL_GetRGB(read_pixel(from, px, py), from->format, &r, &g, &b);
            const Uint32 v = SDL_MapRGB(to->format, r, g, b);
            Uint8 *q = static_cast<Uint8 *>(to->pixels) + y * to->pitch +
                       x * to->format->BytesPerPixel;
            std::memcpy(q, &v, to->format->BytesPerPixel);  // little-endian, as SDL's
        }
    }
}

// `wide` for this display: every 16-bit value converted by SDL itself, as SDL would
// convert a 16-bit display to the screen.
void widen_for(const SDL_Surface *picture, const SDL_Surface *to)
{
    wide_for = SDL_PixelFormat{};
    SDL_Surface *values = SDL_CreateRGBSurface(SDL_SWSURFACE, 256, 256, 16,
                                               picture->format->Rmask, picture->format->Gmask,
                                               picture->format->Bmask, 0);
    if (values == nullptr)
        return;
    for (int v = 0; v < 65536; ++v)
        static_cast<Uint16 *>(values->pixels)[(v >> 8) * values->pitch / 2 + (v & 255)] = Uint16(v);
    SDL_Surface *converted = SDL_ConvertSurface(values, to->format, SDL_SWSURFACE);
    SDL_FreeSurface(values);
    if (converted == nullptr || converted->format->BytesPerPixel != 4) {
        SDL_FreeSurface(converted);
        return;
    }
    for (int v = 0; v < 65536; ++v)
        wide[v] = static_cast<const Uint32 *>(converted->pixels)[(v >> 8) * converted->pitch / 4 +
                                                                 (v & 255)];
    SDL_FreeSurface(converted);
    wide_for = *to->format;
}

template <typename Pixel, typename Convert>
void scale_rows(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place,
                int x0, int y0, int x1, int y1, Convert convert)
{
    const int s = place.scale;
    const int first_px = (x0 - place.x) / s;
    const std::size_t bytes = std::size_t(x1 - x0) * sizeof(Pixel);
    for (int y = y0; y < y1;) {
        const int py = (y - place.y) / s;
        const auto *in = reinterpret_cast<const Uint16 *>(static_cast<const Uint8 *>(
                             from->pixels) + py * from->pitch) + first_px;
        Uint8 *row = static_cast<Uint8 *>(to->pixels) + y * to->pitch + x0 * int(sizeof(Pixel));
        auto *out = reinterpret_cast<Pixel *>(row);
        // One row widened, then copied for the other rows of the same picture row.
        int skip = (x0 - place.x) % s;  // a clipped first pixel shows less often
        for (int x = x0; x < x1; ++in) {
            const Pixel p = convert(*in);
            for (int k = skip; k < s && x < x1; ++k, ++x)
                *out++ = p;
            skip = 0;
        }
        const int last = std::min(y1, place.y + (py + 1) * s);
        for (++y; y < last; ++y)
            std::memcpy(static_cast<Uint8 *>(to->pixels) + y * to->pitch + x0 * int(sizeof(Pixel)),
                        row, bytes);
    }
}

}  // namespace

render::picture_place_type place_picture(int w, int h)
{
    const int scale = std::max(1, std::min(w / screen_width, h / screen_height));
    return {scale, (w - scale * screen_width) / 2, (h - scale * screen_height) / 2};
}

void scale_picture(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place)
{
    // The display pixels the picture covers, clipped to the display.
    const int s = place.scale;
    const int x0 = std::max(0, place.x);
    const int y0 = std::max(0, place.y);
    const int x1 = std::min(to->w, place.x + s * from->w);
    const int y1 = std::min(to->h, place.y + s * from->h);
    if (x0 >= x1 || y0 >= y1)
        return;
    if (SDL_MUSTLOCK(to) && SDL_LockSurface(to) < 0)
        return;
    if (from->format->BytesPerPixel == 2 && same_format(from->format, to->format)) {
        scale_rows<Uint16>(from, to, place, x0, y0, x1, y1, [](Uint16 v) { return v; });
    } else if (from->format->BytesPerPixel == 2 && to->format->BytesPerPixel == 4) {
        if (!same_format(&wide_for, to->format))
            widen_for(from, to);
        if (same_format(&wide_for, to->format))
            scale_rows<Uint32>(from, to, place, x0, y0, x1, y1, [](Uint16 v) { return wide[v]; });
        else
            scale_through_colours(from, to, place, {Sint16(x0), Sint16(y0), Uint16(x1 - x0),
                                                    Uint16(y1 - y0)});
    } else {
        scale_through_colours(from, to, place, {Sint16(x0), Sint16(y0), Uint16(x1 - x0),
                                                Uint16(y1 - y0)});
    }
    if (SDL_MUSTLOCK(to))
        SDL_UnlockSurface(to);
}

void note_desktop_size(int w, int h)
{
    desktop_w = std::max(0, w);
    desktop_h = std::max(0, h);
}

void set_window_size(int w, int h)
{
    window_w = std::max(w, screen_width);
    window_h = std::max(h, screen_height);
}

SDL_Surface *open_display_mode(int want_fullscreen)
{
    if (!want_fullscreen)
        return set_mode(window_w, window_h, SDL_RESIZABLE);
    // Fill: SDL stretches the picture-sized display; whole: the game enlarges the picture
    // into a display the screen's size, which SDL then shows pixel for pixel.
    if (display_settings.fit == fullscreen_fit::fill || desktop_w < screen_width ||
        desktop_h < screen_height)
        return set_mode(screen_width, screen_height, SDL_FULLSCREEN);
    return set_mode(desktop_w, desktop_h, SDL_FULLSCREEN);
}

void use_display(SDL_Surface *surface)
{
    display = surface;
    if (picture == nullptr) {
        // 5-6-5, as both SDL 1.2s make a 16-bit display.
        picture = SDL_CreateRGBSurface(SDL_SWSURFACE, screen_width, screen_height, screen_depth,
                                       0xF800, 0x07E0, 0x001F, 0);
        render::set_target(picture);
    }
    render::picture_place = place_picture(surface->w, surface->h);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
}

SDL_Surface *current_display()
{
    return display;
}

void show_picture()
{
    if (display == nullptr || picture == nullptr)
        return;
    // A display with two buffers in turn (a real double buffer) needs its bars each time.
    if ((display->flags & (SDL_HWSURFACE | SDL_DOUBLEBUF)) == (SDL_HWSURFACE | SDL_DOUBLEBUF))
        SDL_FillRect(display, nullptr, SDL_MapRGB(display->format, 0, 0, 0));
    scale_picture(picture, display, render::picture_place);
    SDL_Flip(display);
}

void close_display()
{
    if (picture != nullptr && render::screen == picture)
        render::set_target(nullptr);
    SDL_FreeSurface(picture);
    picture = nullptr;
    display = nullptr;
    render::picture_place = {};
}

}  // namespace shardfield

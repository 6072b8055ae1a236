// render/pixel_format: the pixel value of a colour on the surface drawn into, and the
// store of one pixel of each size. SDL_MapRGB costs far more than the pixel store, so for
// packed RGB formats the pixel value is put together from the format's losses and shifts,
// once that formula has been checked against SDL_MapRGB for the format; palette formats,
// and any format where the check fails, keep calling SDL_MapRGB. Owns the remembered
// format of the surface drawn into last. Used by the column and line walks only.
#pragma once

#include <SDL.h>

#include <array>
#include <cstring>

namespace render::detail {

// Everything about a pixel format that SDL_MapRGB reads for a packed format.
struct format_key {
    const SDL_PixelFormat *format;
    const SDL_Palette *palette;
    Uint32 rmask, gmask, bmask, amask;
    Uint8 bits, bytes;
    Uint8 rshift, gshift, bshift, rloss, gloss, bloss;

    bool operator==(const format_key &) const = default;
};

struct pixel_map {
    format_key key;
    bool known;   // key holds the format last checked
    // What the format held when it was checked, compared byte for byte on every line: a
    // freed format whose memory comes back for another surface must not pass for it.
    SDL_PixelFormat seen;
    bool direct;  // the formula below gives what SDL_MapRGB gives
    // For a direct format, the formula split by channel: a pixel is channel[r] |
    // channel[256 + g] | channel[512 + b], the alpha mask folded into red. The same bits as
    // the formula, in three loads from one base (one register in the column loops). After
    // them the greys: channel[768 + v] is the pixel of (v, v, v), one load.
    std::array<Uint32, 1024> channel;
    Uint32 black;  // the pixel of (0, 0, 0) on a direct format
    bool rgb565;   // direct, two bytes, 5-6-5 bits from the top, no alpha: see pixels_565
};

// The mapping for this format, checked afresh whenever the format differs from the one
// checked last.
const pixel_map &map_for(SDL_PixelFormat *f);

template <int Bytes>
inline void store(Uint8 *p, Uint32 pixel)
{
    if constexpr (Bytes == 1) {
        *p = Uint8(pixel);
    } else if constexpr (Bytes == 2) {
        const Uint16 v = Uint16(pixel);
        std::memcpy(p, &v, 2);
    } else if constexpr (Bytes == 3) {
        p[0] = Uint8(pixel);
        p[1] = Uint8(pixel >> 8);
        p[2] = Uint8(pixel >> 16);
    } else {
        std::memcpy(p, &pixel, 4);
    }
}

// What one line needs to write pixels: the surface, its mapping, the black of the shadows.
struct target {
    SDL_Surface *surface;
    Uint8 *pixels;
    int pitch;
    const Uint32 *channel;  // the channel tables of a direct format, red, green, blue, grey
    Uint32 black;
    bool rgb565;            // pixels_565 gives what the channel tables give
};

template <bool Direct>
inline Uint32 map_colour(const target &t, Uint8 r, Uint8 g, Uint8 b)
{
    if constexpr (Direct)
        return t.channel[r] | (t.channel + 256)[g] | (t.channel + 512)[b];
    else
        return SDL_MapRGB(t.surface->format, r, g, b);
}

inline target target_of(SDL_Surface *s, const pixel_map &pm)
{
    return target{s, static_cast<Uint8 *>(s->pixels), s->pitch, pm.channel.data(),
                  pm.direct ? pm.black : SDL_MapRGB(s->format, 0, 0, 0),
                  pm.direct && pm.rgb565};
}

}  // namespace render::detail

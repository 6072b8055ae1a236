// render/pixel_format: the checked pixel-value formula of the surface drawn into last.
#include "render/pixel_format.h"

#include "render/line.h"

#include <cstddef>

namespace render::detail {

namespace {

// The format of the surface drawn into last; refreshed whenever that format changes.
pixel_map screen_map = {};

format_key key_of(const SDL_PixelFormat *f)
{
    return format_key{f, f->palette, f->Rmask, f->Gmask, f->Bmask, f->Amask,
                      f->BitsPerPixel, f->BytesPerPixel, f->Rshift, f->Gshift, f->Bshift,
                      f->Rloss, f->Gloss, f->Bloss};
}

inline Uint32 formula(const format_key &k, Uint8 r, Uint8 g, Uint8 b)
{
    return Uint32(r >> k.rloss) << k.rshift | Uint32(g >> k.gloss) << k.gshift |
           Uint32(b >> k.bloss) << k.bshift | k.amask;
}

// Checks the formula on every level of each channel alone, on greys, and on mixed
// colours (a fixed sequence, not rand(): the game's random stream is not touched).
bool formula_matches(SDL_PixelFormat *f, const format_key &k)
{
    for (int v = 0; v < 256; ++v) {
        const Uint8 c = Uint8(v);
        if (SDL_MapRGB(f, c, 0, 0) != formula(k, c, 0, 0) ||
            SDL_MapRGB(f, 0, c, 0) != formula(k, 0, c, 0) ||
            SDL_MapRGB(f, 0, 0, c) != formula(k, 0, 0, c) ||
            SDL_MapRGB(f, c, c, c) != formula(k, c, c, c))
            return false;
    }
    Uint32 seed = 12345;
    for (int i = 0; i < 256; ++i) {
        seed = seed * 1103515245u + 12345u;
        const Uint8 r = Uint8(seed >> 8), g = Uint8(seed >> 16), b = Uint8(seed >> 24);
        if (SDL_MapRGB(f, r, g, b) != formula(k, r, g, b))
            return false;
    }
    return true;
}

// The format's fields in two runs that hold no padding: the palette and the ten bytes after
// it, then the masks up to and including the alpha byte.
constexpr size_t head_bytes = offsetof(SDL_PixelFormat, Ashift) + 1;
constexpr size_t tail_from = offsetof(SDL_PixelFormat, Rmask);
#ifdef __EMSCRIPTEN__
// The browser's SDL lays the masks out before the losses and shifts and has no colour key
// or alpha byte: the first run already holds every field.
constexpr size_t tail_bytes = offsetof(SDL_PixelFormat, Amask) + 4 - tail_from;
#else
constexpr size_t tail_bytes = offsetof(SDL_PixelFormat, alpha) + 1 - tail_from;
#endif

bool same_format(const SDL_PixelFormat *f, const SDL_PixelFormat &seen)
{
    const auto *a = reinterpret_cast<const unsigned char *>(f);
    const auto *b = reinterpret_cast<const unsigned char *>(&seen);
    return std::memcmp(a, b, head_bytes) == 0 &&
           std::memcmp(a + tail_from, b + tail_from, tail_bytes) == 0;
}

}  // namespace

const pixel_map &map_for(SDL_PixelFormat *f)
{
    if (screen_map.known && screen_map.key.format == f && same_format(f, screen_map.seen))
        [[likely]]
        return screen_map;
    const format_key k = key_of(f);
    if (!screen_map.known || !(screen_map.key == k)) {
        screen_map.key = k;
        screen_map.known = true;
        const bool packed = !f->palette && f->BytesPerPixel >= 1 && f->BytesPerPixel <= 4 &&
                            f->Rshift < 32 && f->Gshift < 32 && f->Bshift < 32 &&
                            f->Rloss <= 8 && f->Gloss <= 8 && f->Bloss <= 8;
        screen_map.direct = packed && formula_matches(f, k);
        if (screen_map.direct)
            for (int v = 0; v < 256; ++v) {
                const Uint8 c = Uint8(v);
                screen_map.channel[v] = Uint32(c >> k.rloss) << k.rshift | k.amask;
                screen_map.channel[256 + v] = Uint32(c >> k.gloss) << k.gshift;
                screen_map.channel[512 + v] = Uint32(c >> k.bloss) << k.bshift;
                screen_map.channel[768 + v] = formula(k, c, c, c);
            }
        screen_map.black = formula(k, 0, 0, 0);
        screen_map.rgb565 = screen_map.direct && k.bytes == 2 && k.rloss == 3 && k.gloss == 2 &&
                            k.bloss == 3 && k.rshift == 11 && k.gshift == 5 && k.bshift == 0 &&
                            k.amask == 0;
    }
    std::memcpy(&screen_map.seen, f, head_bytes);
    std::memcpy(reinterpret_cast<unsigned char *>(&screen_map.seen) + tail_from,
                reinterpret_cast<const unsigned char *>(f) + tail_from, tail_bytes);
    return screen_map;
}

}  // namespace render::detail

namespace render {

void forget_screen_format()
{
    detail::screen_map = detail::pixel_map{};
}

}  // namespace render

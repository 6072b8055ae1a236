#include "render/line.h"

#include "render/target.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace render {

namespace {

// Coordinates of the wrap-around copies (and of shapes far off the screen) can leave the
// int range; they are carried in 64 bits so that a copy of a line near the int limits is
// still the same line, shifted.
using wide = int64_t;

constexpr int width = 480;   // visible columns 0..479
constexpr int height = 272;  // visible rows 0..271

// Cohen-Sutherland ends after at most a handful of passes; rounding can add a pass or two
// near a corner. Far more than that means the float arithmetic is going round in circles.
constexpr int max_clip_passes = 64;

// Truncates a colour accumulator toward zero and keeps the low byte, as a cast to a byte
// would; values outside any sensible range (never produced by the walks) give 0.
unsigned char to_byte(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<unsigned char>(static_cast<unsigned>(static_cast<int>(v)));
}

bool finite4(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The float clipper. Returns 1 with all four values on the screen, else 0.
int clip_float(float &X1, float &Y1, float &X2, float &Y2)
{
    bool swapped = false;
    int result = 0;
    float m = 0.0f;
    for (int pass = 0; pass < max_clip_passes; ++pass) {
        if (!finite4(X1, Y1, X2, Y2))
            break;  // result 0: such a line has nothing sensible to show
        int o1 = encode(X1, Y1);
        int o2 = encode(X2, Y2);
        if (o1 == 0 && o2 == 0) {
            result = 1;
            break;
        }
        if (o1 & o2)
            break;
        if (o1 == 0) {
            std::swap(X1, X2);
            std::swap(Y1, Y2);
            o1 = o2;
            swapped = !swapped;
        }
        if (X1 != X2)
            m = (Y2 - Y1) / (X2 - X1);
        if (o1 & 1) {
            float t = 0.0f - X1;
            t = t * m;
            Y1 = Y1 + t;
            X1 = 0.0f;
        } else if (o1 & 2) {
            float t = 479.0f - X1;
            t = t * m;
            Y1 = Y1 + t;
            X1 = 479.0f;
        } else if (o1 & 4) {
            if (X1 != X2) {
                float t = 0.0f - Y1;
                t = t / m;
                X1 = X1 + t;
            }
            Y1 = 0.0f;
        } else {
            if (X1 != X2) {
                float t = 271.0f - Y1;
                t = t / m;
                X1 = X1 + t;
            }
            Y1 = 271.0f;
        }
    }
    if (swapped) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    return result;
}

// Clips a wide line; on success the four ints hold the visible part.
bool clip_wide(wide x1, wide y1, wide x2, wide y2, int out[4])
{
    // Most lines need no float work: ends on the screen come back from the float clipper
    // unchanged, and with both ends beyond one edge it gives up at its first look (the
    // float of a whole number lies on the same side of 0, 480 or 272 as the number).
    const auto inside = [](wide v, int extent) { return v >= 0 && v < extent; };
    if (inside(x1, width) && inside(x2, width) && inside(y1, height) && inside(y2, height)) {
        out[0] = int(x1);
        out[1] = int(y1);
        out[2] = int(x2);
        out[3] = int(y2);
        return true;
    }
    if ((x1 < 0 && x2 < 0) || (x1 >= width && x2 >= width) || (y1 < 0 && y2 < 0) ||
        (y1 >= height && y2 >= height))
        return false;
    float X1 = static_cast<float>(x1), Y1 = static_cast<float>(y1);
    float X2 = static_cast<float>(x2), Y2 = static_cast<float>(y2);
    if (!clip_float(X1, Y1, X2, Y2))
        return false;
    out[0] = static_cast<int>(X1);
    out[1] = static_cast<int>(Y1);
    out[2] = static_cast<int>(X2);
    out[3] = static_cast<int>(Y2);
    return true;
}

void unlock_screen()
{
    SDL_Surface *s = render::screen;
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

// Locks the display where SDL requires it; false when it cannot be drawn into.
bool lock_screen()
{
    SDL_Surface *s = render::screen;
    if (!s || !s->format)
        return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return false;
    if (!s->pixels) {
        unlock_screen();
        return false;
    }
    return true;
}

// Colour mapping. SDL_MapRGB costs far more than the pixel store, so for packed RGB
// formats the pixel value is put together here from the format's losses and shifts, once
// that formula has been checked against SDL_MapRGB for the format. Palette formats, and
// any format where the check fails, keep calling SDL_MapRGB.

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
    // the formula, in three loads from one base (one register in the column loops).
    std::array<Uint32, 768> channel;
};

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
            }
    }
    std::memcpy(&screen_map.seen, f, head_bytes);
    std::memcpy(reinterpret_cast<unsigned char *>(&screen_map.seen) + tail_from,
                reinterpret_cast<const unsigned char *>(f) + tail_from, tail_bytes);
    return screen_map;
}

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
    const Uint32 *channel;  // the channel tables of a direct format, red, green, blue
    Uint32 black;
};

template <bool Direct>
inline Uint32 map_colour(const target &t, Uint8 r, Uint8 g, Uint8 b)
{
    if constexpr (Direct)
        return t.channel[r] | (t.channel + 256)[g] | (t.channel + 512)[b];
    else
        return SDL_MapRGB(t.surface->format, r, g, b);
}

target target_of(SDL_Surface *s, const pixel_map &pm)
{
    return target{s,
                  static_cast<Uint8 *>(s->pixels),
                  s->pitch,
                  pm.channel.data(),
                  pm.direct ? formula(pm.key, 0, 0, 0) : SDL_MapRGB(s->format, 0, 0, 0)};
}

// A colour inside the walks: three ints 0..255. (Built from single bytes on the stack, a
// color_type passed on would be read back as one word before the byte stores have landed.)
struct shade {
    int r, g, b;
};

inline shade shade_of(color_type c)
{
    return shade{c.r, c.g, c.b};
}

// The three colour channels in one vector, a fourth lane unused (kept 0). Each lane is added,
// divided and truncated on its own in single precision, so it rounds exactly as a lone
// float would; one instruction does all three channels.
using channels = float __attribute__((vector_size(16)));
using channel_ints = int __attribute__((vector_size(16)));

inline channels channels_of(shade c)
{
    return channels{float(c.r), float(c.g), float(c.b), 0.0f};
}

inline channels difference(shade from, shade to)
{
    return channels{float(to.r - from.r), float(to.g - from.g), float(to.b - from.b), 0.0f};
}

// The accumulators truncated toward zero. They stay within a hundredth of the colours
// they run between (see column_on_screen), so each lane is already a byte, and mkcolor's
// limit at 255 changes nothing; the mask only keeps table indices in range.
inline shade truncated(channels acc)
{
    const channel_ints v = __builtin_convertvector(acc, channel_ints);
    return shade{v[0] & 0xff, v[1] & 0xff, v[2] & 0xff};
}

// Sets up a column's colour walk: the accumulators start at the start colour, and step by
// the colour difference over the row difference (none for a single row).
struct column_colours {
    float acc[3];
    float inc[3];
};

column_colours colours_of(wide y1, shade c1, wide y2, shade c2)
{
    column_colours cc = {{float(c1.r), float(c1.g), float(c1.b)}, {0.0f, 0.0f, 0.0f}};
    if (y2 == y1 + 1) {
        // Dividing by one changes nothing; a shallow line's columns are mostly two rows.
        cc.inc[0] = static_cast<float>(c2.r - c1.r);
        cc.inc[1] = static_cast<float>(c2.g - c1.g);
        cc.inc[2] = static_cast<float>(c2.b - c1.b);
    } else if (y2 != y1) {
        const float rows = static_cast<float>(y2 - y1);
        cc.inc[0] = static_cast<float>(c2.r - c1.r) / rows;
        cc.inc[1] = static_cast<float>(c2.g - c1.g) / rows;
        cc.inc[2] = static_cast<float>(c2.b - c1.b) / rows;
    }
    return cc;
}

// A column wholly on the screen: 0 <= x < 480 and 0 <= y1 <= y2 < 272. Its shadows fall
// into column x + 1 and its pixels into column x, so writing all shadows first and then
// all pixels leaves the same result as alternating them row by row. Over at most 272
// rows the accumulators stay within a hundredth of the two end colours, so they truncate
// straight into 0..255.
template <int Bytes, bool Direct>
void column_on_screen(const target &t, int x, int y1, shade c1, int y2, shade c2)
{
    // Locals, so that the stores through a byte pointer do not make them be read again.
    const target tl = t;
    const int pitch = tl.pitch;
    const Uint32 black = tl.black;
    Uint8 *const top = tl.pixels + x * Bytes;
    if (x + 1 < width) {
        const int last = y2 + 1 < height ? y2 + 1 : height - 1;
        Uint8 *p = top + Bytes + (y1 + 1) * pitch;
        for (int y = y1 + 1; y <= last; ++y, p += pitch)
            store<Bytes>(p, black);
    }
    Uint8 *p = top + y1 * pitch;
    if (c1.r == c2.r && c1.g == c2.g && c1.b == c2.b) {
        // One colour (all text, for one): the steps are 0, and adding 0 changes nothing.
        const Uint32 v = map_colour<Direct>(tl, Uint8(c1.r), Uint8(c1.g), Uint8(c1.b));
        for (int y = y1; y <= y2; ++y, p += pitch)
            store<Bytes>(p, v);
        return;
    }
    channels acc = channels_of(c1);
    channels inc = difference(c1, c2);  // one row more: dividing by one changes nothing
    if (y2 > y1 + 1) {
        const float rows = static_cast<float>(y2 - y1);
        inc = inc / channels{rows, rows, rows, rows};
    } else if (y2 == y1) {
        inc = channels{};
    }
    for (int y = y1; y <= y2; ++y, p += pitch) {
        const shade c = truncated(acc);
        store<Bytes>(p, map_colour<Direct>(tl, Uint8(c.r), Uint8(c.g), Uint8(c.b)));
        acc = acc + inc;
    }
}

// Any other column: rows in either order and anywhere, every pixel tested. The rows that
// cannot touch the screen (above row -1, whose shadow is the first that can land on row 0,
// or below row 271) are not written, but the accumulators still step through them exactly,
// so the visible rows get the colours of the full walk.
template <bool Direct>
void column_anywhere(const target &t, wide x, wide y1, shade c1, wide y2, shade c2)
{
    if (x < -1 || x > width - 1)
        return;  // neither the pixels nor their shadows can reach the screen
    if (y2 < y1) {
        std::swap(y1, y2);
        std::swap(c1, c2);
    }
    column_colours cc = colours_of(y1, c1, y2, c2);
    float *acc = cc.acc;
    const float *inc = cc.inc;
    wide y = y1;
    // Step through the rows above the screen. Once no accumulator changes any more it
    // never will, so the rest of them can be jumped over.
    while (y < -1 && y <= y2) {
        const float n0 = acc[0] + inc[0], n1 = acc[1] + inc[1], n2 = acc[2] + inc[2];
        if (n0 == acc[0] && n1 == acc[1] && n2 == acc[2]) {
            y = -1;
            break;
        }
        acc[0] = n0;
        acc[1] = n1;
        acc[2] = n2;
        ++y;
    }
    const wide last = y2 < height - 1 ? y2 : height - 1;
    for (; y <= last; ++y) {
        putpixel(t.surface, int(x) + 1, int(y) + 1, t.black);
        putpixel(t.surface, int(x), int(y),
                 map_colour<Direct>(t, to_byte(acc[0]), to_byte(acc[1]), to_byte(acc[2])));
        acc[0] = acc[0] + inc[0];
        acc[1] = acc[1] + inc[1];
        acc[2] = acc[2] + inc[2];
    }
}

template <int Bytes, bool Direct>
void column(const target &t, wide x, wide y1, shade c1, wide y2, shade c2)
{
    if (x >= 0 && x < width && y1 >= 0 && y1 < height && y2 >= 0 && y2 < height) {
        if (y2 < y1)
            column_on_screen<Bytes, Direct>(t, int(x), int(y2), c2, int(y1), c1);
        else
            column_on_screen<Bytes, Direct>(t, int(x), int(y1), c1, int(y2), c2);
    } else {
        column_anywhere<Direct>(t, x, y1, c1, y2, c2);
    }
}

// A line's walk from column to column. The row, colour and pixel value at the far side of
// one column are those at the near side of the next, so each is worked out once.
struct walk_state {
    float m, k;      // row = x * m + k
    channels d;      // colour step per column
    int s;           // column step, 1 or -1
    int end;         // the column where the walk stops (the second end's, not drawn)
    int end_row;     // the row of the line at that column
    int x;           // the next column
    int ya;          // its near row
    channels acc;    // the colour accumulators at its near side
    shade a;         // the colour of a one-colour line
    Uint32 pa;       // that colour's pixel value
    // A column of more than two rows, or reaching off the screen, left to column():
    int far_x, far_ya, far_yb;
    shade far_a, far_e;
};

// What column_on_screen writes for rows y .. y + n (n >= 2) from top, the pixel of the
// first, in colours c1 to c2, where no shadow can fall off the screen.
template <int Bytes, bool Direct>
[[gnu::always_inline]] inline void inner_run(const target &tl, Uint8 *top, int n, shade c1,
                                             shade c2)
{
    const ptrdiff_t pitch = tl.pitch;
    Uint8 *p = top + pitch + Bytes;
    for (int i = 0; i <= n; ++i, p += pitch)
        store<Bytes>(p, tl.black);
    p = top;
    if (c1.r == c2.r && c1.g == c2.g && c1.b == c2.b) {
        const Uint32 v = map_colour<Direct>(tl, Uint8(c1.r), Uint8(c1.g), Uint8(c1.b));
        for (int i = 0; i <= n; ++i, p += pitch)
            store<Bytes>(p, v);
        return;
    }
    channels acc = channels_of(c1);
    const float rows = static_cast<float>(n);
    const channels inc = difference(c1, c2) / channels{rows, rows, rows, rows};
    for (int i = 0; i <= n; ++i, p += pitch) {
        const shade c = truncated(acc);
        store<Bytes>(p, map_colour<Direct>(tl, Uint8(c.r), Uint8(c.g), Uint8(c.b)));
        acc = acc + inc;
    }
}

// The walk of short_columns where every column lies at most at column 478 and every row
// at most at row 270, so that no shadow can fall off the screen and no edge needs a test.
// The rows of a line, trunc(x * m + k) rounded step by step, never decrease or never
// increase along it, so they all lie between the near row and the end row.
// Longer columns are written here as well, so it hands none back (false).
template <int Bytes, bool Direct, bool Flat>
bool inner_columns(const target &t, walk_state &w)
{
    const target tl = t;  // see short_columns
    const float m = w.m, k = w.k;
    const channels d = w.d;
    const int s = w.s, end = w.end;
    const ptrdiff_t pitch = tl.pitch, step = s * Bytes;
    const Uint32 black = tl.black;
    channels acc = w.acc;
    // Columns are counted down rather than compared with the end, and the next column is
    // carried as a float (a whole number below 480, so adding the step is exact and gives
    // what converting x + s gives): fewer values live across the loop, none of them on the
    // stack.
    int left = (end - w.x) * s;
    const float fs = static_cast<float>(s);
    float fx = static_cast<float>(w.x);
    int ya = w.ya;
    Uint32 pa = w.pa;
    Uint8 *at_a = tl.pixels + w.x * Bytes + ya * pitch;
    // One column, its far row yb already worked out.
    const auto one = [&](int yb) __attribute__((always_inline)) {
        channels next = acc;
        Uint32 pe = pa;
        if constexpr (!Flat) {
            next = acc + d;
            const shade e = truncated(next);
            pe = map_colour<Direct>(tl, Uint8(e.r), Uint8(e.g), Uint8(e.b));
        }
        const int dy = yb - ya;
        Uint8 *const at_b = at_a + dy * pitch;
        if (unsigned(dy + 1) > 2u) [[unlikely]] {
            // A longer column, wholly inside too: written here as column() would write it.
            const shade a = Flat ? w.a : truncated(acc);
            const shade e = Flat ? w.a : truncated(next);
            if (dy > 0)
                inner_run<Bytes, Direct>(tl, at_a, dy, a, e);
            else
                inner_run<Bytes, Direct>(tl, at_b, -dy, e, a);
        } else {
            // As in short_columns: row ya in the near colour, row yb in the far one.
            store<Bytes>(at_a + pitch + Bytes, black);
            store<Bytes>(at_b + pitch + Bytes, black);
            store<Bytes>(at_b, pe);
            store<Bytes>(at_a, pa);
        }
        at_a = at_b + step;
        ya = yb;
        acc = next;
        pa = pe;
    };
    // The rows of four columns at a time, one per lane: each lane multiplies and adds on
    // its own in single precision and truncates as the cast does, so it gives the scalar
    // row exactly. The rows do not depend on the pixels, so they are ready well ahead.
    const channels vm = {m, m, m, m}, vk = {k, k, k, k};
    channels vx = {fx + fs, fx + 2.0f * fs, fx + 3.0f * fs, fx + 4.0f * fs};
    const channels v4 = {4.0f * fs, 4.0f * fs, 4.0f * fs, 4.0f * fs};
    for (; left >= 4; left -= 4) {
        channels vb = vx * vm;
        vb = vb + vk;
        const channel_ints rows = __builtin_convertvector(vb, channel_ints);
        vx = vx + v4;
        one(rows[0]);
        one(rows[1]);
        one(rows[2]);
        one(rows[3]);
    }
    fx = vx[0] - fs;
    while (left != 0) {
        fx = fx + fs;
        float fb = fx * m;
        fb = fb + k;
        one(static_cast<int>(fb));
        --left;
    }
    w.acc = acc;
    w.x = end;
    w.ya = ya;
    w.pa = pa;
    return false;
}

// Walks columns of one or two rows on the screen (every column of a line at most 45
// degrees steep, nearly always) and stops after any other, which it hands back in the
// far_ fields (true), or at the end of the line (false). Kept apart from column() so that
// its loop has no call in it and keeps everything in registers. Flat: both ends have one
// colour, so the steps are 0 and the accumulators never change (adding 0 changes nothing).
template <int Bytes, bool Direct, bool Flat>
bool short_columns(const target &t, walk_state &w)
{
    // Copies the pixel stores cannot be taken to change, so they stay in registers.
    const auto inner_row = [](int y) { return y >= 0 && y <= height - 2; };
    if (w.x != width - 1 && inner_row(w.ya) && inner_row(w.end_row))
        return inner_columns<Bytes, Direct, Flat>(t, w);
    const target tl = t;
    const float m = w.m, k = w.k;
    const channels d = w.d;
    const int s = w.s, end = w.end, pitch = tl.pitch;
    Uint8 *const pixels = tl.pixels;
    const Uint32 black = tl.black;
    channels acc = w.acc;
    int x = w.x, ya = w.ya;
    Uint32 pa = w.pa;
    bool far = false;
    while (x != end) {
        float fb = static_cast<float>(x + s) * m;
        fb = fb + k;
        const int yb = static_cast<int>(fb);
        channels next = acc;
        Uint32 pe = pa;
        if constexpr (!Flat) {
            next = acc + d;
            const shade e = truncated(next);
            pe = map_colour<Direct>(tl, Uint8(e.r), Uint8(e.g), Uint8(e.b));
        }
        const int lo = ya < yb ? ya : yb;
        const int hi = ya < yb ? yb : ya;
        if (hi - lo <= 1 && lo >= 0 && hi < height) [[likely]] {
            // Row ya takes the near colour, row yb the far one. With two rows that is
            // what the graded walk gives, its one step (e - a) / 1 added to a exactly
            // (small whole numbers in float); with one row both stores hit one pixel and
            // the near colour, stored last, stays.
            Uint8 *const at_a = pixels + x * Bytes + ya * pitch;
            Uint8 *const at_b = pixels + x * Bytes + yb * pitch;
            if (hi < height - 1 && x != width - 1) [[likely]] {
                store<Bytes>(at_a + pitch + Bytes, black);
                store<Bytes>(at_b + pitch + Bytes, black);
            } else {
                // A shadow that would fall off the screen is sent to the column's own
                // pixel instead, which is stored over afterwards.
                const bool right = x + 1 < width;
                store<Bytes>(right && ya + 1 < height ? at_a + pitch + Bytes : at_a, black);
                store<Bytes>(right && yb + 1 < height ? at_b + pitch + Bytes : at_b, black);
            }
            store<Bytes>(at_b, pe);
            store<Bytes>(at_a, pa);
        } else {
            w.far_x = x;
            w.far_ya = ya;
            w.far_yb = yb;
            w.far_a = Flat ? w.a : truncated(acc);
            w.far_e = Flat ? w.a : truncated(next);
            far = true;
        }
        x += s;
        ya = yb;
        acc = next;
        pa = pe;
        if (far)
            break;
    }
    w.acc = acc;
    w.x = x;
    w.ya = ya;
    w.pa = pa;
    return far;
}

// A line along one row, x1 != x2: m is 0 and k is y, so every column has the one row y,
// its pixel in the column's near colour and its shadow on the row below, one column to the
// right. Pixels and shadows fall on different rows, so they can be written row by row.
template <int Bytes, bool Direct>
void row_walk(const target &t, int x1, int x2, int y, color_type c1, color_type c2,
              channels d)
{
    const target tl = t;  // see short_columns
    const int s = x2 > x1 ? 1 : -1;
    const int first = s > 0 ? x1 : x2 + 1;  // the leftmost column drawn
    const int last = s > 0 ? x2 - 1 : x1;   // the rightmost
    Uint8 *const row = tl.pixels + y * tl.pitch;
    if (y + 1 < height) {
        const int shadow_last = last + 1 < width ? last + 1 : width - 1;
        Uint8 *p = row + tl.pitch + (first + 1) * Bytes;
        for (int x = first + 1; x <= shadow_last; ++x, p += Bytes)
            store<Bytes>(p, tl.black);
    }
    if (c1.r == c2.r && c1.g == c2.g && c1.b == c2.b) {
        const Uint32 v = map_colour<Direct>(tl, c1.r, c1.g, c1.b);
        Uint8 *p = row + first * Bytes;
        for (int x = first; x <= last; ++x, p += Bytes)
            store<Bytes>(p, v);
        return;
    }
    channels acc = channels_of(shade_of(c1));
    Uint8 *p = row + x1 * Bytes;
    const ptrdiff_t step = s * Bytes;
    for (int x = x1; x != x2; x += s, p += step) {
        const shade c = truncated(acc);
        store<Bytes>(p, map_colour<Direct>(tl, Uint8(c.r), Uint8(c.g), Uint8(c.b)));
        acc = acc + d;
    }
}

// One clipped, colour-graded copy of a line (ends on the screen).
template <int Bytes, bool Direct>
void walk(const target &t, const int p[4], color_type c1, color_type c2)
{
    const int x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    if (x1 == x2) {
        column<Bytes, Direct>(t, x1, y1, shade_of(c1), y2, shade_of(c2));
        return;
    }
    walk_state w;
    w.m = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
    w.k = static_cast<float>(y1) - static_cast<float>(x1) * w.m;
    w.s = x2 > x1 ? 1 : -1;
    const float run = static_cast<float>(x2 > x1 ? x2 - x1 : x1 - x2);
    w.d = difference(shade_of(c1), shade_of(c2)) / channels{run, run, run, run};
    if (y1 == y2) {
        row_walk<Bytes, Direct>(t, x1, x2, y1, c1, c2, w.d);
        return;
    }
    w.end = x2;
    float fe = static_cast<float>(x2) * w.m;
    fe = fe + w.k;
    w.end_row = static_cast<int>(fe);
    w.x = x1;
    float fa = static_cast<float>(x1) * w.m;
    fa = fa + w.k;
    w.ya = static_cast<int>(fa);
    w.acc = channels_of(shade_of(c1));
    w.a = shade_of(c1);
    w.pa = map_colour<Direct>(t, c1.r, c1.g, c1.b);
    const bool flat = c1.r == c2.r && c1.g == c2.g && c1.b == c2.b;
    while (flat ? short_columns<Bytes, Direct, true>(t, w) : short_columns<Bytes, Direct, false>(t, w))
        column<Bytes, Direct>(t, w.far_x, w.far_ya, w.far_a, w.far_yb, w.far_e);
}

// Runs f with the column writer for the screen's pixel size and mapping, the display
// locked; nothing at all for a surface that is missing, cannot be locked, or has a pixel
// size other than 1 to 4 bytes.
template <typename F>
void with_screen(F &&f)
{
    if (!lock_screen())
        return;
    SDL_Surface *s = render::screen;
    const pixel_map &pm = map_for(s->format);
    const target t = target_of(s, pm);
    const bool d = pm.direct;
    switch (s->format->BytesPerPixel) {
    case 1: d ? f.template operator()<1, true>(t) : f.template operator()<1, false>(t); break;
    case 2: d ? f.template operator()<2, true>(t) : f.template operator()<2, false>(t); break;
    case 3: d ? f.template operator()<3, true>(t) : f.template operator()<3, false>(t); break;
    case 4: d ? f.template operator()<4, true>(t) : f.template operator()<4, false>(t); break;
    default: break;
    }
    unlock_screen();
}

void line_wide(wide x1, wide y1, color_type c1, wide x2, wide y2, color_type c2)
{
    int p[4];
    if (!clip_wide(x1, y1, x2, y2, p))
        return;
    with_screen([&]<int Bytes, bool Direct>(const target &t) {
        walk<Bytes, Direct>(t, p, c1, c2);
    });
}

}  // namespace

color_type mkcolor(int r, int g, int b)
{
    return color_type{static_cast<unsigned char>(r < 256 ? r : 255),
                      static_cast<unsigned char>(g < 256 ? g : 255),
                      static_cast<unsigned char>(b < 256 ? b : 255)};
}

void draw_line_wide(wide x1, wide y1, color_type c1, wide x2, wide y2, color_type c2)
{
    const auto out = [](wide v) { return v < -wide_limit || v > wide_limit; };
    if (out(x1) || out(y1) || out(x2) || out(y2))
        return;
    // The line and its copies are clipped first and then drawn in the same order, under
    // one look at the screen.
    int p[3][4];
    int n = 0;
    n += clip_wide(x1, y1, x2, y2, p[n]);
    if (x1 < 0 || x2 < 0)
        n += clip_wide(x1 + width, y1, x2 + width, y2, p[n]);
    else if (x1 > width - 1 || x2 > width - 1)
        n += clip_wide(x1 - width, y1, x2 - width, y2, p[n]);
    if (y1 < 0 || y2 < 0)
        n += clip_wide(x1, y1 + height, x2, y2 + height, p[n]);
    else if (y1 > height - 1 || y2 > height - 1)
        n += clip_wide(x1, y1 - height, x2, y2 - height, p[n]);
    if (n == 0)
        return;
    with_screen([&]<int Bytes, bool Direct>(const target &t) {
        for (int i = 0; i < n; ++i)
            walk<Bytes, Direct>(t, p[i], c1, c2);
    });
}

void draw_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    draw_line_wide(x1, y1, c1, x2, y2, c2);
}

void draw_thick_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    draw_line_wide(x1, y1, c1, x2, y2, c2);
    draw_line_wide(wide(x1) + 1, wide(y1) + 1, c1, wide(x2) + 1, wide(y2) + 1, c2);
}

void sdl_drawline(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    line_wide(x1, y1, c1, x2, y2, c2);
}

void drawvertline(int x, int y1, color_type c1, int y2, color_type c2)
{
    with_screen([&]<int Bytes, bool Direct>(const target &t) {
        column<Bytes, Direct>(t, x, y1, shade_of(c1), y2, shade_of(c2));
    });
}

void forget_screen_format()
{
    screen_map = pixel_map{};
}

int clip(int &x1, int &y1, int &x2, int &y2)
{
    int p[4];
    if (!clip_wide(x1, y1, x2, y2, p))
        return 0;  // nothing visible; the caller's values are left as they were
    x1 = p[0];
    y1 = p[1];
    x2 = p[2];
    y2 = p[3];
    return 1;
}

int encode(float x, float y)
{
    int code = 0;
    if (x < 0.0f)
        code |= 1;
    else if (x >= 480.0f)
        code |= 2;
    if (y < 0.0f)
        code |= 4;
    else if (y >= 272.0f)
        code |= 8;
    return code;
}

void putpixel(SDL_Surface *surface, int x, int y, Uint32 pixel)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    Uint8 *p = static_cast<Uint8 *>(surface->pixels) + y * surface->pitch +
               x * surface->format->BytesPerPixel;
    switch (surface->format->BytesPerPixel) {
    case 1:
        *p = static_cast<Uint8>(pixel);
        break;
    case 2: {
        const Uint16 v = static_cast<Uint16>(pixel);
        std::memcpy(p, &v, 2);
        break;
    }
    case 3:
        p[0] = static_cast<Uint8>(pixel);
        p[1] = static_cast<Uint8>(pixel >> 8);
        p[2] = static_cast<Uint8>(pixel >> 16);
        break;
    case 4:
        std::memcpy(p, &pixel, 4);
        break;
    default:
        break;  // no other pixel size is drawn into
    }
}

}  // namespace render

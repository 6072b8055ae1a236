// render/column: one column of a line, a vertical run of pixels graded between two
// colours with its one-pixel shadow, and the colour arithmetic the walks share: three
// channels in single precision, truncated as a cast truncates. Templates over the pixel
// size and the mapping, so that each walk is compiled for its surface. Used by the line
// walks (render/walk) only.
#pragma once

#include "render/line.h"
#include "render/pixel_format.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render::detail {

// Coordinates of the wrap-around copies (and of shapes far off the screen) can leave the
// int range; they are carried in 64 bits so that a copy of a line near the int limits is
// still the same line, shifted.
using wide = int64_t;

constexpr int width = 480;   // visible columns 0..479
constexpr int height = 272;  // visible rows 0..271

// Truncates a colour accumulator toward zero and keeps the low byte, as a cast to a byte
// would; values outside any sensible range (never produced by the walks) give 0.
inline unsigned char to_byte(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<unsigned char>(static_cast<unsigned>(static_cast<int>(v)));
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

// truncated, its lanes left in a vector (the fourth, always 0, stays 0).
inline channel_ints truncated_lanes(channels acc)
{
    return __builtin_convertvector(acc, channel_ints) & 0xff;
}

// Whether two colours from truncated_lanes are one.
inline bool same_lanes(channel_ints a, channel_ints b)
{
#if defined(__SSE2__)
    return _mm_movemask_epi8(_mm_cmpeq_epi32(__m128i(a), __m128i(b))) == 0xffff;
#else
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
#endif
}

// Whether any lane of a vector of comparisons (each 0 or -1) is set.
inline bool any_lane(channel_ints v)
{
#if defined(__SSE2__)
    return _mm_movemask_epi8(__m128i(v)) != 0;
#else
    return (v[0] | v[1] | v[2] | v[3]) != 0;
#endif
}

// The pixels of four accumulators on an RGB 565 format (target::rgb565), one per lane: what
// truncated and map_colour give, channel[r] | channel[256 + g] | channel[512 + b] with
// channel[v] = (v >> 3) << 11, (v >> 2) << 5 and v >> 3. With SSE2 the four are put
// together in vector registers, the byte mask and the channel bits in one AND, the shifts
// as a multiply-add of 16-bit halves (the three parts share no bit, so adding is or-ing).
inline channel_ints pixels_565(const target &t, channels a0, channels a1, channels a2,
                               channels a3)
{
#if defined(__SSE2__)
    (void)t;
    const __m128i mask = _mm_setr_epi32(0xf8, 0xfc, 0xf8, 0);
    const __m128i shift = _mm_setr_epi16(2048, 64, 1, 0, 2048, 64, 1, 0);
    const auto ints = [&mask](channels a) {
        return _mm_and_si128(_mm_cvttps_epi32(__m128(a)), mask);
    };
    // Per pixel: r * 2^11 + g * 2^6 in one lane and b in the next, the pixel shifted up by 3.
    const __m128 p01 = _mm_castsi128_ps(_mm_madd_epi16(_mm_packs_epi32(ints(a0), ints(a1)), shift));
    const __m128 p23 = _mm_castsi128_ps(_mm_madd_epi16(_mm_packs_epi32(ints(a2), ints(a3)), shift));
    const __m128i high = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i low = _mm_castps_si128(_mm_shuffle_ps(p01, p23, _MM_SHUFFLE(3, 1, 3, 1)));
    return channel_ints(_mm_srli_epi32(_mm_or_si128(high, low), 3));
#else
    const auto one = [&t](channels a) {
        const shade c = truncated(a);
        return int(map_colour<true>(t, Uint8(c.r), Uint8(c.g), Uint8(c.b)));
    };
    return channel_ints{one(a0), one(a1), one(a2), one(a3)};
#endif
}

// A two-byte pixel at p and, beside it at p + 2, the shadow of the row above, in one
// four-byte store. Put together in a register: two halves stored apart and read back as one
// word would wait for both stores.
inline void store_with_shadow_beside(Uint8 *p, Uint32 pixel, Uint32 black)
{
    const Uint32 v = Uint16(pixel), shadow = Uint16(black);
    const Uint32 two = std::endian::native == std::endian::little ? v | shadow << 16
                                                                  : v << 16 | shadow;
    std::memcpy(p, &two, sizeof two);
}

// The rows 0..n of a column from p down, row i in the pixel that the i-th call of pixel()
// gives, each with its shadow one row down and one column right, on the screen but for the
// last row's when last_shadow is false. Two-byte pixels: the shadow of a row and the pixel
// of the row below it are neighbours, (x + 1, y) and (x, y), and go in one four-byte store
// (no pixel of a column meets a shadow of it, so the order of the stores within it does not
// matter).
template <int Bytes, typename Pixel>
[[gnu::always_inline]] inline void rows_with_shadows(Uint8 *p, ptrdiff_t pitch, int n,
                                                     Uint32 black, Pixel &&pixel,
                                                     bool last_shadow = true)
{
    if constexpr (Bytes == 2) {
        store<2>(p, pixel());
        // Four rows a turn: a one-colour column (every text's upright strokes) is otherwise
        // more counting than storing.
#pragma GCC unroll 4
        for (int i = 0; i < n; ++i) {
            p += pitch;
            store_with_shadow_beside(p, pixel(), black);
        }
        if (last_shadow)
            store<2>(p + pitch + 2, black);
    } else {
        for (int i = 0; i <= n; ++i, p += pitch) {
            if (i < n || last_shadow)
                store<Bytes>(p + pitch + Bytes, black);
            store<Bytes>(p, pixel());
        }
    }
}

// The rows 0..n (n >= 2) of a column from top down on an RGB 565 screen (target::rgb565),
// row i in the pixel of the accumulators after i steps of inc, each with its shadow one row
// down and one column right on the screen (the last row's only when last_shadow). Four
// rows' pixels are put together at a time, the same additions in turn; below the first row
// each pixel goes out in one word with the shadow of the row above (rows_with_shadows).
inline void graded_rows_565(const target &tl, Uint8 *top, int n, channels acc, channels inc,
                            bool last_shadow)
{
    const ptrdiff_t pitch = tl.pitch;
    const auto four = [&tl, &acc, inc]() __attribute__((always_inline)) {
        const channels a1 = acc + inc, a2 = a1 + inc, a3 = a2 + inc;
        const channel_ints px = pixels_565(tl, acc, a1, a2, a3);
        acc = a3 + inc;
        return px;
    };
    const Uint32 black = tl.black;
    const auto pair = [black](Uint8 *at, int pixel) __attribute__((always_inline)) {
        store_with_shadow_beside(at, Uint32(pixel), black);
    };
    channel_ints px = four();
    Uint8 *p = top;
    store<2>(p, Uint32(px[0]));
    pair(p += pitch, px[1]);
    pair(p += pitch, px[2]);
    int left = n - 2;  // rows after these
    if (left > 0) {
        pair(p += pitch, px[3]);
        --left;
    }
    for (; left >= 4; left -= 4) {
        px = four();
        pair(p += pitch, px[0]);
        pair(p += pitch, px[1]);
        pair(p += pitch, px[2]);
        pair(p += pitch, px[3]);
    }
    if (left > 0) {
        px = four();
        pair(p += pitch, px[0]);
        if (left > 1)
            pair(p += pitch, px[1]);
        if (left > 2)
            pair(p += pitch, px[2]);
    }
    if (last_shadow)
        store<2>(p + pitch + 2, black);
}

// Sets up a column's colour walk: the accumulators start at the start colour, and step by
// the colour difference over the row difference (none for a single row).
struct column_colours {
    float acc[3];
    float inc[3];
};

inline column_colours colours_of(wide y1, shade c1, wide y2, shade c2)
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
    // Each row's shadow is stored beside its pixel, in one loop over the rows instead of
    // two; a column at the right edge has no shadows, one reaching the bottom row none for
    // that row.
    const bool shadows = x + 1 < width;
    const bool last_shadow = y2 + 1 < height;
    Uint8 *p = top + y1 * pitch;
    if (c1.r == c2.r && c1.g == c2.g && c1.b == c2.b) {
        // One colour (all text, for one): the steps are 0, and adding 0 changes nothing.
        const Uint32 v = map_colour<Direct>(tl, Uint8(c1.r), Uint8(c1.g), Uint8(c1.b));
        if (shadows) {
            rows_with_shadows<Bytes>(p, pitch, y2 - y1, black, [v] { return v; }, last_shadow);
            return;
        }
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
    if constexpr (Bytes == 2 && Direct) {
        if (tl.rgb565 && shadows && y2 - y1 >= 2) {
            graded_rows_565(tl, p, y2 - y1, acc, inc, last_shadow);
            return;
        }
    }
    const auto next = [&tl, &acc, inc] {
        const shade c = truncated(acc);
        acc = acc + inc;
        return map_colour<Direct>(tl, Uint8(c.r), Uint8(c.g), Uint8(c.b));
    };
    if (shadows) {
        rows_with_shadows<Bytes>(p, pitch, y2 - y1, black, next, last_shadow);
        return;
    }
    for (int y = y1; y <= y2; ++y, p += pitch)
        store<Bytes>(p, next());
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

// A column wholly on the screen, its rows in either order.
template <int Bytes, bool Direct>
void column_between(const target &t, int x, int y1, shade c1, int y2, shade c2)
{
    if (y2 < y1)
        column_on_screen<Bytes, Direct>(t, x, y2, c2, y1, c1);
    else
        column_on_screen<Bytes, Direct>(t, x, y1, c1, y2, c2);
}

template <int Bytes, bool Direct>
void column(const target &t, wide x, wide y1, shade c1, wide y2, shade c2)
{
    if (x >= 0 && x < width && y1 >= 0 && y1 < height && y2 >= 0 && y2 < height) {
        column_between<Bytes, Direct>(t, int(x), int(y1), c1, int(y2), c2);
    } else {
        column_anywhere<Direct>(t, x, y1, c1, y2, c2);
    }
}

}  // namespace render::detail

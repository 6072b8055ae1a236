#include "platform/display.h"

#include "render/changes.h"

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
std::array<Uint32, 65536> wide{};  // each 16-bit picture value in the display's format,
                                   // where no arithmetic gives it (widening_type)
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

// Widening by arithmetic, where it gives exactly SDL's own values, on displays with red,
// green and blue in bits 16-23, 8-15 and 0-7 (both SDL 1.2s give those on X11): each 5- or
// 6-bit channel, times 16 and times a factor, over 65536, is its 8-bit channel (the
// classic SDL 1.2 fills the low bits with zeros, SDL 2 rounds otherwise), with the bits
// outside the channels constant. In 16-bit halves the compiler turns the loop over a row
// into vector operations, some twice as fast as a load from the 256 KiB table a pixel.
struct widening_type {
    bool by_arithmetic;  // false: through `wide`
    Uint16 r_factor, g_factor, b_factor;
    Uint32 constant;     // the display's bits outside the channels
};
widening_type widening{};

inline Uint32 widen_by_arithmetic(Uint16 v, const widening_type &w)
{
    const auto times = [](unsigned channel, Uint16 factor) {
        return Uint16((Uint32(Uint16(channel << 4)) * factor) >> 16);
    };
    const Uint16 r = times(v >> 11, w.r_factor);
    const Uint16 g = times((v >> 5) & 0x3F, w.g_factor);
    const Uint16 b = times(v & 0x1F, w.b_factor);
    const auto high = Uint16(Uint16(w.constant >> 16) | r);
    const auto low = Uint16(Uint16(w.constant) | g << 8 | b);
    return Uint32(high) << 16 | low;
}

// The factor f for which ((c * 16) * f) >> 16 is channel(c) for every c below n, or 0 when
// there is none: the least one that reaches every value, if it passes none.
template <typename Channel>
Uint16 factor_for(int n, Channel channel)
{
    if (channel(0) != 0)
        return 0;
    Uint32 least = 1, most = 65535;
    for (Uint32 c = 1; c < Uint32(n); ++c) {
        const Uint32 value = channel(int(c)), wider = c << 4;
        least = std::max(least, ((value << 16) + wider - 1) / wider);
        most = std::min(most, (((value + 1) << 16) - 1) / wider);
    }
    return least <= most ? Uint16(least) : 0;
}

// The arithmetic that gives SDL's value(v) of every 16-bit v exactly, if there is one.
template <typename Value>
widening_type arithmetic_for(const SDL_PixelFormat *f, Value value)
{
    if (f->Rmask != 0xFF0000 || f->Gmask != 0x00FF00 || f->Bmask != 0x0000FF)
        return widening_type{};
    const Uint32 constant = value(0);
    const auto channel = [constant](Uint32 v, int shift) { return ((v ^ constant) >> shift) & 0xFF; };
    widening_type w{true, factor_for(32, [&](int c) { return channel(value(c << 11), 16); }),
                    factor_for(64, [&](int c) { return channel(value(c << 5), 8); }),
                    factor_for(32, [&](int c) { return channel(value(c), 0); }), constant};
    if (w.r_factor == 0 || w.g_factor == 0 || w.b_factor == 0)
        return widening_type{};
    Uint32 differences = 0;  // or-ed, not tested one by one: the loop is vectorised
    for (int v = 0; v < 65536; ++v)
        differences |= widen_by_arithmetic(Uint16(v), w) ^ value(v);
    return differences == 0 ? w : widening_type{};
}

// How this display widens: every 16-bit value converted by SDL itself, as SDL would convert
// a 16-bit display to the screen, and the arithmetic that gives the same or else `wide`.
void widen_for(const SDL_Surface *picture, const SDL_Surface *to)
{
    wide_for = SDL_PixelFormat{};
    widening = widening_type{};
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
    const auto *rows = static_cast<const Uint32 *>(converted->pixels);
    const int row_words = converted->pitch / 4;
    const auto value = [rows, row_words](int v) { return rows[(v >> 8) * row_words + (v & 255)]; };
    // Only the picture's own 5-6-5 layout is taken apart by the arithmetic; the table is
    // filled where it is not.
    if (picture->format->Rmask == 0xF800 && picture->format->Gmask == 0x07E0 &&
        picture->format->Bmask == 0x001F)
        widening = arithmetic_for(to->format, value);
    if (!widening.by_arithmetic)
        for (int v = 0; v < 65536; ++v)
            wide[std::size_t(v)] = value(v);
    SDL_FreeSurface(converted);
    wide_for = *to->format;
}

// Each of n pixels `scale` times in a row, the first one `skip` times fewer.
template <typename Pixel, int Scale>
void repeat_pixels(const Pixel *in, Pixel *out, int n, int scale, int skip)
{
    const int s = Scale > 0 ? Scale : scale;
    for (int k = skip; k < s && n > 0; ++k, --n)
        *out++ = in[0];
    ++in;
    for (; n >= s; n -= s, ++in)
        for (int k = 0; k < s; ++k)
            *out++ = *in;
    for (; n > 0; --n)
        *out++ = *in;
}

template <typename Pixel>
void repeat_row(const Pixel *in, Pixel *out, int n, int scale, int skip)
{
    switch (scale) {
    case 2: repeat_pixels<Pixel, 2>(in, out, n, scale, skip); break;
    case 3: repeat_pixels<Pixel, 3>(in, out, n, scale, skip); break;
    case 4: repeat_pixels<Pixel, 4>(in, out, n, scale, skip); break;
    default: repeat_pixels<Pixel, 0>(in, out, n, scale, skip); break;
    }
}

// Display rows y0..y1-1, columns x0..x1-1 (within both the display and the picture's
// place on it): each picture row widened once into `widened`, repeated across into the
// display's row, and that row copied for the other display rows of the same picture row.
template <typename Pixel, typename Widen>
void scale_rows(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place,
                int x0, int y0, int x1, int y1, Widen widen_row)
{
    static_assert(sizeof(Pixel) <= sizeof(Uint32));
    const int s = place.scale;
    const int first_px = (x0 - place.x) / s;
    const int skip = (x0 - place.x) % s;  // a clipped first pixel shows less often
    const int picture_pixels = (x1 - 1 - place.x) / s - first_px + 1;
    const std::size_t bytes = std::size_t(x1 - x0) * sizeof(Pixel);
    std::array<Pixel, render::screen_width> widened;
    for (int y = y0; y < y1;) {
        const int py = (y - place.y) / s;
        const auto *in = reinterpret_cast<const Uint16 *>(static_cast<const Uint8 *>(
                             from->pixels) + py * from->pitch) + first_px;
        Uint8 *row = static_cast<Uint8 *>(to->pixels) + y * to->pitch + x0 * int(sizeof(Pixel));
        auto *out = reinterpret_cast<Pixel *>(row);
        if (s == 1) {
            widen_row(in, out, picture_pixels);
        } else {
            widen_row(in, widened.data(), picture_pixels);
            repeat_row(widened.data(), out, x1 - x0, s, skip);
        }
        const int last = std::min(y1, place.y + (py + 1) * s);
        for (++y; y < last; ++y)
            std::memcpy(static_cast<Uint8 *>(to->pixels) + y * to->pitch + x0 * int(sizeof(Pixel)),
                        row, bytes);
    }
}

// How the picture's pixels become the display's: as they are (a 16-bit display of the same
// format), widened by arithmetic or through `wide` (32 bits), or through their colours.
enum class pixel_way { same, arithmetic, table, colours };

pixel_way way_for(const SDL_Surface *from, const SDL_Surface *to)
{
    if (from->format->BytesPerPixel != 2)
        return pixel_way::colours;
    if (same_format(from->format, to->format))
        return pixel_way::same;
    if (to->format->BytesPerPixel != 4)
        return pixel_way::colours;
    if (!same_format(&wide_for, to->format))
        widen_for(from, to);
    if (!same_format(&wide_for, to->format))
        return pixel_way::colours;
    return widening.by_arithmetic ? pixel_way::arithmetic : pixel_way::table;
}

// Calls f with the pixel type and the widening of a row (in, out, n) for this way; false for
// pixel_way::colours, which has none.
template <typename F>
bool with_widening(pixel_way way, F &&f)
{
    switch (way) {
    case pixel_way::same:
        f(Uint16{}, [](const Uint16 *in, Uint16 *out, int n) {
            std::memcpy(out, in, std::size_t(n) * 2);
        });
        return true;
    case pixel_way::arithmetic: {
        const widening_type w = widening;
        f(Uint32{}, [w](const Uint16 *in, Uint32 *out, int n) {
            for (int i = 0; i < n; ++i)
                out[i] = widen_by_arithmetic(in[i], w);
        });
        return true;
    }
    case pixel_way::table:
        f(Uint32{}, [](const Uint16 *in, Uint32 *out, int n) {
            for (int i = 0; i < n; ++i)
                out[i] = wide[in[i]];
        });
        return true;
    case pixel_way::colours:
        break;
    }
    return false;
}

// The display pixels of x0..x1-1, y0..y1-1 (clipped to the display and the picture's place
// on it) from the picture, the display locked already.
void scale_area(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place,
                int x0, int y0, int x1, int y1)
{
    const bool widened = with_widening(way_for(from, to), [&](auto pixel, auto widen_row) {
        scale_rows<decltype(pixel)>(from, to, place, x0, y0, x1, y1, widen_row);
    });
    if (!widened)
        scale_through_colours(from, to, place,
                              {Sint16(x0), Sint16(y0), Uint16(x1 - x0), Uint16(y1 - y0)});
}

// Picture columns px..px+pw-1 and rows py..py+ph-1 as display pixels: false when none of
// them lies on the display.
bool on_display(const SDL_Surface *to, render::picture_place_type place, int px, int py, int pw,
                int ph, SDL_Rect &area)
{
    const int s = place.scale;
    const int x0 = std::max(0, place.x + px * s);
    const int y0 = std::max(0, place.y + py * s);
    const int x1 = std::min(to->w, place.x + (px + pw) * s);
    const int y1 = std::min(to->h, place.y + (py + ph) * s);
    if (x0 >= x1 || y0 >= y1)
        return false;
    area = {Sint16(x0), Sint16(y0), Uint16(x1 - x0), Uint16(y1 - y0)};
    return true;
}

bool lock(SDL_Surface *s)
{
    return !SDL_MUSTLOCK(s) || SDL_LockSurface(s) == 0;
}

void unlock(SDL_Surface *s)
{
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

shown_area_type shown_area{};  // what the last show handed on

// The picture as the display shows it: what each shown pixel was made from. Kept by every
// show, so that a show of changed cells enlarges only the pixels that differ from it.
std::array<Uint16, screen_width * screen_height> shown_pixels{};

Uint16 *shown_row(int y)
{
    return shown_pixels.data() + std::size_t(y) * screen_width;
}

const Uint16 *picture_row(const SDL_Surface *from, int y)
{
    return reinterpret_cast<const Uint16 *>(static_cast<const Uint8 *>(from->pixels) +
                                            std::size_t(y) * from->pitch);
}

// Rows y0..y1-1 of the picture as the display shows them from now on.
void note_shown_rows(const SDL_Surface *from, int x, int w, int y0, int y1)
{
    for (int y = y0; y < y1; ++y)
        std::memcpy(shown_row(y) + x, picture_row(from, y) + x, std::size_t(w) * 2);
}

// Groups of eight pixels, a sixteen-byte compare each: most lines cross a row of a cell in
// one or two of its four groups. A cell's row (64 bytes, a cache line) is compared whole
// first: most rows of a changed cell are as they were.
constexpr int group = 8;
static_assert(render::cell_width % group == 0);

template <int Pixels>
bool same_pixels(const Uint16 *a, const Uint16 *b)
{
    Uint64 differences = 0;  // or-ed, not tested one by one: vector operations
    for (int i = 0; i < Pixels; i += 4) {
        Uint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        differences |= x ^ y;
    }
    return differences == 0;
}

// Compares the marked cells within `cells` (a rectangle of the picture) with what the
// display shows, takes each run of pixels that differ as shown from now on and hands it to
// on_run(y, x, end); `box` is set to the picture rectangle that holds them all (w 0: none).
template <typename OnRun>
void compare_cells(const SDL_Surface *from, const render::cell_marks &marks,
                   const SDL_Rect &cells, OnRun on_run, SDL_Rect &box)
{
    int left = screen_width, right = 0, top = screen_height, bottom = 0;
    const int x_end = cells.x + cells.w;
    for (int y = cells.y; y < cells.y + cells.h; ++y) {
        const Uint16 *in = picture_row(from, y);
        Uint16 *was = shown_row(y);
        const unsigned marked = marks[std::size_t(y / render::cell_height)];
        for (int x = cells.x; x < x_end;) {
            // An unmarked cell between two marked ones of a rectangle is as it was.
            if (x % render::cell_width == 0 &&
                ((marked >> (x / render::cell_width) & 1) == 0 ||
                 same_pixels<render::cell_width>(in + x, was + x))) {
                x += render::cell_width;
                continue;
            }
            if (same_pixels<group>(in + x, was + x)) {
                x += group;
                continue;
            }
            int end = x + group;
            while (end < x_end && !same_pixels<group>(in + end, was + end))
                end += group;
            std::memcpy(was + x, in + x, std::size_t(end - x) * 2);
            on_run(y, x, end);
            left = std::min(left, x);
            right = std::max(right, end);
            top = std::min(top, y);
            bottom = y + 1;
            x = end;
        }
    }
    box = right > left ? SDL_Rect{Sint16(left), Sint16(top), Uint16(right - left),
                                  Uint16(bottom - top)}
                       : SDL_Rect{0, 0, 0, 0};
}

// A run of picture row y, columns x..end-1, enlarged by the whole scale onto the display
// (the picture lying wholly on it).
template <typename Pixel, typename Widen>
void show_run(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place,
              int y, int x, int end, Widen widen_row)
{
    const int s = place.scale;
    const int n = end - x;
    const Uint16 *in = picture_row(from, y) + x;
    Uint8 *row = static_cast<Uint8 *>(to->pixels) + std::size_t(place.y + y * s) * to->pitch +
                 std::size_t(place.x + x * s) * sizeof(Pixel);
    auto *out = reinterpret_cast<Pixel *>(row);
    if (s == 1) {
        widen_row(in, out, n);
        return;
    }
    std::array<Pixel, screen_width> widened;
    widen_row(in, widened.data(), n);
    repeat_row(widened.data(), out, n * s, s, 0);
    for (int k = 1; k < s; ++k)
        std::memcpy(row + std::size_t(k) * to->pitch, row, std::size_t(n * s) * sizeof(Pixel));
}

// The sharp enlarging (fullscreen_scale = sharp): the picture made as large as the display
// allows with its shape kept, as if enlarged by the whole scale above that size (each pixel
// a square) and then smoothed down to it: each display pixel samples that larger picture
// at its centre, between the two nearest of its pixels, so that only the display pixels
// that straddle an edge between two picture pixels mix them, and every other one is one
// picture pixel's colour.
//
// One display column's or row's sample: picture pixel `first`, and with a weight of
// `second`/256 the next one.
struct sample {
    Uint16 first;
    Uint16 second;  // 0..255
};
constexpr int most_sharp = 8192;  // display pixels across or down the sharp picture
std::array<sample, most_sharp> sharp_columns{}, sharp_rows{};
// Per picture column (row): the display columns (rows) whose samples take it, first..end-1.
std::array<Uint16, screen_width> column_first{}, column_end{};
std::array<Uint16, screen_height> row_first{}, row_end{};
render::picture_place_type sharp_for{};  // the place the samples are for (w 0: none)

bool sharp_place(render::picture_place_type place)
{
    return place.w > 0 && place.h > 0 &&
           (place.w != place.scale * screen_width || place.h != place.scale * screen_height);
}

// The samples of n display pixels across the M picture pixels of a row (or column)
// enlarged `scale` times.
template <std::size_t N, std::size_t M>
void make_samples(int n, int scale, std::array<sample, N> &samples,
                  std::array<Uint16, M> &first, std::array<Uint16, M> &end)
{
    constexpr int size = int(M);
    const int larger = size * scale;  // pixels of the whole-scale picture
    for (int i = 0; i < size; ++i) {
        first[std::size_t(i)] = Uint16(n);
        end[std::size_t(i)] = 0;
    }
    for (int d = 0; d < n; ++d) {
        // The display pixel's centre on the larger picture, less half a pixel: where the
        // smoothing between two of its pixels stands.
        const double at = (d + 0.5) * larger / n - 0.5;
        const int k = std::max(0, int(at));
        const double between = std::max(0.0, at - k);
        // Two pixels of the larger picture from two picture pixels: those mix.
        const bool edge = (k + 1) % scale == 0 && k + 1 < larger;
        const int weight = edge ? std::min(255, int(between * 256 + 0.5)) : 0;
        const int p = k / scale;
        samples[std::size_t(d)] = {Uint16(p), Uint16(weight)};
        for (int q = p; q <= p + (weight > 0 ? 1 : 0); ++q) {
            first[std::size_t(q)] = std::min(first[std::size_t(q)], Uint16(d));
            end[std::size_t(q)] = std::max(end[std::size_t(q)], Uint16(d + 1));
        }
    }
}

void make_sharp_samples(render::picture_place_type place)
{
    if (place.w == sharp_for.w && place.h == sharp_for.h && place.scale == sharp_for.scale)
        return;
    make_samples(place.w, place.scale, sharp_columns, column_first, column_end);
    make_samples(place.h, place.scale, sharp_rows, row_first, row_end);
    sharp_for = place;
}

// a and b mixed, b by weight/256, each of the four bytes on its own (the display's 8-bit
// channels, and bits outside them that are the same in both).
inline Uint32 mix(Uint32 a, Uint32 b, Uint32 weight)
{
    const Uint32 keep = 256 - weight;
    const Uint32 even = (((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight + 0x800080) >> 8) & 0xFF00FF;
    const Uint32 odd = (((a >> 8) & 0xFF00FF) * keep + ((b >> 8) & 0xFF00FF) * weight + 0x800080) &
                       0xFF00FF00;
    return even | odd;
}

// Display columns x0..x1-1 of picture row y, sampled across into out.
template <typename Widen>
void sharp_row(const SDL_Surface *from, int y, int x0, int x1, Widen widen_row, Uint32 *out)
{
    const int p0 = sharp_columns[std::size_t(x0)].first;
    const sample &last = sharp_columns[std::size_t(x1 - 1)];
    const int p1 = last.first + (last.second > 0 ? 2 : 1);
    std::array<Uint32, screen_width> widened;
    widen_row(picture_row(from, y) + p0, widened.data(), p1 - p0);
    for (int x = x0; x < x1; ++x) {
        const sample c = sharp_columns[std::size_t(x)];
        const Uint32 a = widened[std::size_t(c.first - p0)];
        *out++ = c.second == 0 ? a : mix(a, widened[std::size_t(c.first - p0 + 1)], c.second);
    }
}

// The display pixels of the sharp picture that take any of the picture's pixels in `part`,
// made afresh from the picture (the display locked already, 32-bit); `area` is set to
// them. False when the display has no widening of 32 bits.
bool sharp_area(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place,
                const SDL_Rect &part, SDL_Rect &area)
{
    const pixel_way way = way_for(from, to);
    if (way != pixel_way::arithmetic && way != pixel_way::table)
        return false;
    make_sharp_samples(place);
    const int x0 = column_first[std::size_t(part.x)], x1 = column_end[std::size_t(part.x + part.w - 1)];
    const int y0 = row_first[std::size_t(part.y)], y1 = row_end[std::size_t(part.y + part.h - 1)];
    if (x0 >= x1 || y0 >= y1)
        return false;
    with_widening(way, [&](auto pixel, auto widen_row) {
        if constexpr (sizeof(pixel) == 4) {
        const int n = x1 - x0;
        // Picture rows sampled across, the two that a display row mixes at most, reused
        // by the display rows after it.
        std::array<std::array<Uint32, most_sharp>, 2> across;
        int across_y[2] = {-1, -1};
        const auto row_across = [&](int picture_y) -> const Uint32 * {
            const int i = across_y[0] == picture_y ? 0 : across_y[1] == picture_y ? 1 : -1;
            if (i >= 0)
                return across[std::size_t(i)].data();
            // The one the last display row did not begin with is free.
            const int free = across_y[0] < across_y[1] ? 0 : 1;
            sharp_row(from, picture_y, x0, x1, widen_row, across[std::size_t(free)].data());
            across_y[free] = picture_y;
            return across[std::size_t(free)].data();
        };
        for (int y = y0; y < y1; ++y) {
            const sample r = sharp_rows[std::size_t(y)];
            const Uint32 *upper = row_across(r.first);
            auto *out = reinterpret_cast<Uint32 *>(static_cast<Uint8 *>(to->pixels) +
                                                   std::size_t(place.y + y) * to->pitch) +
                        place.x + x0;
            if (r.second == 0) {
                std::memcpy(out, upper, std::size_t(n) * 4);
                continue;
            }
            const Uint32 *lower = row_across(r.first + 1);
            upper = row_across(r.first);  // still there: the two differ
            for (int i = 0; i < n; ++i)
                out[i] = mix(upper[i], lower[i], r.second);
        }
        }
    });
    area = {Sint16(place.x + x0), Sint16(place.y + y0), Uint16(x1 - x0), Uint16(y1 - y0)};
    return true;
}

bool wholly_on(const SDL_Surface *to, render::picture_place_type place)
{
    return place.x >= 0 && place.y >= 0 && place.x + place.scale * screen_width <= to->w &&
           place.y + place.scale * screen_height <= to->h;
}

// The changed cells onto the display, locked already; the display's rectangles that changed
// go into `areas`, their number is returned.
int show_cells(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place,
               const render::cell_marks &marks, const render::cell_rects &cells, int n,
               render::cell_rects &areas)
{
    int shown_n = 0;
    const auto add_area = [&](const SDL_Rect &r) {
        if (on_display(to, place, r.x, r.y, r.w, r.h, areas[std::size_t(shown_n)]))
            ++shown_n;
    };
    if (sharp_place(place)) {
        // Each run of changed pixels made afresh with what lies around it; what changed on
        // the display handed on band by band of each rectangle (at most eight a band).
        for (int i = 0; i < n; ++i) {
            struct span { int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1; };
            std::array<span, render::cell_rows> bands{};
            SDL_Rect box;
            compare_cells(from, marks, cells[std::size_t(i)],
                          [&](int y, int x, int end) {
                              SDL_Rect made;
                              if (!sharp_area(from, to, place,
                                              {Sint16(x), Sint16(y), Uint16(end - x), 1}, made))
                                  return;
                              span &b = bands[std::size_t(y / render::cell_height)];
                              b.left = std::min(b.left, int(made.x));
                              b.right = std::max(b.right, made.x + made.w);
                              b.top = std::min(b.top, int(made.y));
                              b.bottom = std::max(b.bottom, made.y + made.h);
                          },
                          box);
            for (const span &b : bands)
                if (b.right > b.left)
                    areas[std::size_t(shown_n++)] = {Sint16(b.left), Sint16(b.top),
                                                     Uint16(b.right - b.left),
                                                     Uint16(b.bottom - b.top)};
        }
        return shown_n;
    }
    const bool compared = wholly_on(to, place) &&
        with_widening(way_for(from, to), [&](auto pixel, auto widen_row) {
            for (int i = 0; i < n; ++i) {
                SDL_Rect box;
                compare_cells(from, marks, cells[std::size_t(i)],
                              [&](int y, int x, int end) {
                                  show_run<decltype(pixel)>(from, to, place, y, x, end, widen_row);
                              },
                              box);
                if (box.w > 0)
                    add_area(box);
            }
        });
    if (compared)
        return shown_n;
    // Cut by the display's edges, or in another format: the cells whole.
    for (int i = 0; i < n; ++i) {
        const SDL_Rect &c = cells[std::size_t(i)];
        const int before = shown_n;
        add_area(c);
        if (shown_n == before)
            continue;
        const SDL_Rect &a = areas[std::size_t(before)];
        scale_area(from, to, place, a.x, a.y, a.x + a.w, a.y + a.h);
        note_shown_rows(from, c.x, c.w, c.y, c.y + c.h);
    }
    return shown_n;
}

}  // namespace

render::picture_place_type place_picture(int w, int h)
{
    const int scale = std::max(1, std::min(w / screen_width, h / screen_height));
    return {scale, (w - scale * screen_width) / 2, (h - scale * screen_height) / 2};
}

render::picture_place_type place_sharp_picture(int w, int h)
{
    // As large as fits with the picture's shape: the side that limits it whole.
    const int shown_w = int(std::min<long long>(w, (long long)h * screen_width / screen_height));
    const int shown_h = int(std::min<long long>(h, (long long)w * screen_height / screen_width));
    if (shown_w < screen_width || shown_h < screen_height || shown_w > most_sharp ||
        shown_h > most_sharp)
        return place_picture(w, h);
    const int scale = std::max((shown_w + screen_width - 1) / screen_width,
                               (shown_h + screen_height - 1) / screen_height);
    if (shown_w == scale * screen_width && shown_h == scale * screen_height)
        return place_picture(w, h);  // a whole scale: the same picture
    return {scale, (w - shown_w) / 2, (h - shown_h) / 2, shown_w, shown_h};
}

void scale_picture(const SDL_Surface *from, SDL_Surface *to, render::picture_place_type place)
{
    SDL_Rect area;
    if (sharp_place(place)) {
        if (!lock(to))
            return;
        const bool drawn = sharp_area(from, to, place, {0, 0, Uint16(from->w), Uint16(from->h)}, area);
        unlock(to);
        if (drawn)
            return;
        place = place_picture(to->w, to->h);  // no sharp picture on this display: whole
    }
    if (!on_display(to, place, 0, 0, from->w, from->h, area) || !lock(to))
        return;
    scale_area(from, to, place, area.x, area.y, area.x + area.w, area.y + area.h);
    unlock(to);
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
    // Fill: SDL stretches the picture-sized display; whole and sharp: the game enlarges the
    // picture into a display the screen's size, which SDL then shows pixel for pixel.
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
    // The widening for this display, worked out now; the sharp picture needs one to 32 bits.
    const pixel_way way = way_for(picture, surface);
    const bool sharp = display_settings.fit == fullscreen_fit::sharp &&
                       (way == pixel_way::arithmetic || way == pixel_way::table);
    render::picture_place = sharp ? place_sharp_picture(surface->w, surface->h)
                                  : place_picture(surface->w, surface->h);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    render::forget_shown_frame();  // all of it is shown next
}

SDL_Surface *current_display()
{
    return display;
}

const shown_area_type &last_shown_area()
{
    return shown_area;
}

void show_picture()
{
    if (display == nullptr || picture == nullptr)
        return;
    const render::screen_changes changes = render::take_screen_changes();
    // A display with two buffers in turn (a real double buffer) needs everything each
    // time, its bars too.
    const bool two_buffers =
        (display->flags & (SDL_HWSURFACE | SDL_DOUBLEBUF)) == (SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (changes.whole || two_buffers) {
        if (two_buffers)
            SDL_FillRect(display, nullptr, SDL_MapRGB(display->format, 0, 0, 0));
        scale_picture(picture, display, render::picture_place);
        note_shown_rows(picture, 0, screen_width, 0, screen_height);
        SDL_Flip(display);
        shown_area = {true, 0, {}};
        return;
    }
    render::cell_rects cells;
    const int n = render::rects_of(changes.cells, cells);
    if (!lock(display)) {
        render::forget_shown_frame();  // shown whole once it can be
        return;
    }
    shown_area.whole = false;
    shown_area.n = show_cells(picture, display, render::picture_place, changes.cells, cells, n,
                              shown_area.rects);
    unlock(display);
    if (shown_area.n == 0)
        return;
    SDL_UpdateRects(display, shown_area.n, shown_area.rects.data());
    // sdl12-compat hands a part of the display on only at the next look at the events
    // (1.2.60: or at the next update a refresh later), not at once as SDL_Flip does:
    // looking now shows the frame now.
    SDL_PumpEvents();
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

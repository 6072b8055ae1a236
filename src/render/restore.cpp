// render/restore: the restores of the background or black, by drawn tiles or whole.
#include "render/restore.h"

#include "render/changes.h"
#include "render/digest.h"
#include "render/drawn_tiles.h"

#include "render/target.h"

#include <SDL.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render {

namespace detail {

std::array<uint16_t, bands> drawn{};
bool drawn_past_most = false;
std::array<uint16_t, bands> restored_since_shown{};
bool changed_whole_since_shown = true;

}  // namespace detail

namespace {

using namespace detail;

constexpr int width = screen_width;
constexpr int height = screen_height;
constexpr size_t page = 4096;  // bytes

enum class base { unknown, picture, black };

// What the screen held right after the last restore, apart from the drawn tiles: the
// picture or black, on this surface as it was then. kind unknown: anything.
struct restored {
    base kind;
    const SDL_Surface *surface;
    const void *pixels;
    int pitch, w, h;
    const SDL_PixelFormat *format;
    Uint8 bytes;
    Uint32 rmask, gmask, bmask, amask;
    const SDL_Surface *picture;
    const void *picture_pixels;
    int picture_pitch;
    const Uint8 *source;  // the pixels the picture was copied from: its own or a copy of them
    size_t source_pitch;
    Uint32 black;
};

restored last = {};

// The screen is as the last restore left it but for the drawn tiles, and the next restore
// of this kind may copy back just those: same surface, memory, layout and format, nothing
// SDL must lock or flip to another buffer, the whole screen unclipped.
bool only_drawn_tiles_changed(base kind, const SDL_Surface *s)
{
    const SDL_PixelFormat *f = s->format;
    const SDL_Rect &clip = s->clip_rect;
    return last.kind == kind && last.surface == s && last.pixels == s->pixels &&
           last.pitch == s->pitch && last.w == s->w && last.h == s->h && last.format == f &&
           last.bytes == f->BytesPerPixel && last.rmask == f->Rmask &&
           last.gmask == f->Gmask && last.bmask == f->Bmask && last.amask == f->Amask &&
           s->w == width && s->h == height && !SDL_MUSTLOCK(s) &&
           (s->flags & (SDL_HWSURFACE | SDL_DOUBLEBUF)) != (SDL_HWSURFACE | SDL_DOUBLEBUF) &&
           clip.x == 0 && clip.y == 0 && clip.w == s->w && clip.h == s->h;
}

void remember(base kind, const SDL_Surface *s)
{
    changed_whole_since_shown = true;
    const SDL_PixelFormat *f = s->format;
    last = restored{kind,     s,        s->pixels, s->pitch,  s->w,     s->h,
                    f,        f->BytesPerPixel,    f->Rmask,  f->Gmask, f->Bmask,
                    f->Amask, nullptr,  nullptr,   0,         nullptr,  0, 0};
    drawn = {};
    drawn_past_most = false;
}

// Copies n bytes from one surface's pixels to another's. glibc's memcpy (2.36, Debian 12's)
// falls off a cliff on AMD Zen 3 when the target lies 1 to 31 bytes above the source modulo
// 4 KiB (glibc bug 30994): its loads wait on stores they only seem to overlap. A whole 5-6-5
// frame then took 85-125 us here instead of 6-8, one row two to three times as long. Where
// the heap happens to place the picture and the screen so, a plain loop of 16-byte moves
// (10-12 us a frame there) copies instead.
void copy_bytes(Uint8 *to, const Uint8 *from, size_t n)
{
#if defined(__SSE2__)
    const uintptr_t to_address = reinterpret_cast<uintptr_t>(to);
    const uintptr_t distance = (to_address - reinterpret_cast<uintptr_t>(from)) % page;
    if (distance != 0 && distance < 32) {
        size_t i = 0;
        for (; i + 16 <= n; i += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i)));
        std::memcpy(to + i, from + i, n - i);
        return;
    }
#endif
    std::memcpy(to, from, n);
}

// Runs of drawn tiles apart by at most this many undrawn ones are copied as one: a few
// tiles more cost less than another call.
constexpr int max_gap = 2;

// Calls f(y, first column, columns) for every run of drawn tiles, row by row.
template <typename F>
void each_drawn_run(const std::array<uint16_t, bands> &cells, F &&f)
{
    for (int b = 0; b < bands; ++b) {
        unsigned bits = cells[size_t(b)];
        const int y1 = b * band, y2 = y1 + band < height ? y1 + band : height;
        while (bits) {
            const int first = __builtin_ctz(bits);
            int end = first + __builtin_ctz(~(bits >> first));  // one past the run
            for (;;) {
                const unsigned rest = bits >> end;
                if (!rest || __builtin_ctz(rest) > max_gap)
                    break;
                const int next = end + __builtin_ctz(rest);
                end = next + __builtin_ctz(~(bits >> next));
            }
            for (int y = y1; y < y2; ++y)
                f(y, first * tile, (end - first) * tile);
            bits &= ~0u << end;
        }
    }
}

// Takes the drawn cells (the marks are cleared). True when only those need putting back;
// false when the whole screen must be (or had better be) put back.
bool drawn_cells_will_do(bool only_those_changed, std::array<uint16_t, bands> &cells)
{
    const int n = drawn_count();
    cells = drawn;
    drawn = {};
    drawn_past_most = false;
    if (!only_those_changed || n > most_cells)
        return false;
    for (int b = 0; b < bands; ++b)
        restored_since_shown[size_t(b)] |= cells[size_t(b)];
    return true;
}

// The background is in the display's own format and size, so the blit is a straight copy
// of every row; SDL's copy for it costs twice a memcpy. Copied here whenever nothing could
// make the blit do more than that: same size and packed format, no colour key, no alpha,
// no clipping, nothing to lock. Anything else goes to SDL.
bool plain_copy_fits(const SDL_Surface *from, const SDL_Surface *to)
{
    const SDL_PixelFormat *a = from->format;
    const SDL_PixelFormat *b = to->format;
    const SDL_Rect &clip = to->clip_rect;
    return a && b && !a->palette && !b->palette && from->pixels && to->pixels &&
           from->w == to->w && from->h == to->h && a->BitsPerPixel == b->BitsPerPixel &&
           a->BytesPerPixel == b->BytesPerPixel && a->Rmask == b->Rmask &&
           a->Gmask == b->Gmask && a->Bmask == b->Bmask && a->Amask == b->Amask &&
           !(from->flags & (SDL_SRCCOLORKEY | SDL_SRCALPHA | SDL_RLEACCEL)) &&
           !SDL_MUSTLOCK(from) && !SDL_MUSTLOCK(to) && clip.x == 0 && clip.y == 0 &&
           clip.w == to->w && clip.h == to->h;
}

// Copies rows of row bytes from from (pitch from_pitch) to the whole of to.
void copy_whole(const Uint8 *from, int from_pitch, SDL_Surface *to)
{
    const size_t row = size_t(to->w) * to->format->BytesPerPixel;
    Uint8 *target = static_cast<Uint8 *>(to->pixels);
    if (from_pitch == to->pitch && size_t(to->pitch) == row) {
        copy_bytes(target, from, row * size_t(to->h));
        return;
    }
    for (int y = 0; y < to->h; ++y)
        copy_bytes(target + size_t(y) * to->pitch, from + size_t(y) * from_pitch, row);
}

// The picture's pixels as the restores read them: a copy in the screen's layout, placed
// half a page from the screen's pixels modulo 4 KiB. glibc's memcpy of a whole frame runs
// some 7 % longer when the two lie a few bytes off a multiple of 64 from each other, as
// the heap puts SDL's surfaces here (the screen 16 bytes below the picture); half a page
// apart, it runs at its best. Made at the first whole restore after a picture is handed
// over (set_background frees the old one), and again when the screen moves to another
// place in its page.
struct placed_picture {
    Uint8 *memory;        // what malloc gave, or null
    const Uint8 *pixels;  // the copy's first row
    int pitch;            // the screen's pitch
    const SDL_Surface *picture;
    const void *picture_pixels;
    uintptr_t screen_in_page;  // the screen's pixels' address modulo a page
};

placed_picture placed = {};

void free_placed_picture()
{
    std::free(placed.memory);
    placed = {};
}

uintptr_t in_page(const void *p)
{
    return reinterpret_cast<uintptr_t>(p) % page;
}

// The copy of from's pixels for the screen to, made if need be; null when no memory was
// to be had (the restores then read the picture itself).
const placed_picture *picture_placed_for(const SDL_Surface *from, const SDL_Surface *to)
{
    if (placed.memory && placed.picture == from && placed.picture_pixels == from->pixels &&
        placed.pitch == to->pitch && placed.screen_in_page == in_page(to->pixels))
        return &placed;
    free_placed_picture();
    if (to->h <= 0 || to->pitch <= 0)
        return nullptr;
    const size_t row = size_t(to->w) * to->format->BytesPerPixel;
    const size_t size = size_t(to->pitch) * size_t(to->h);
    if (size > SIZE_MAX - page)
        return nullptr;
    auto *memory = static_cast<Uint8 *>(std::malloc(size + page));
    if (!memory)
        return nullptr;
    Uint8 *const pixels = memory + (in_page(to->pixels) + page / 2 + page - in_page(memory)) % page;
    for (int y = 0; y < to->h; ++y)
        std::memcpy(pixels + size_t(y) * to->pitch,
                    static_cast<const Uint8 *>(from->pixels) + size_t(y) * from->pitch, row);
    placed = {memory, pixels, to->pitch, from, from->pixels, in_page(to->pixels)};
    return &placed;
}

// Stores n pixels of value v from p on.
void fill_pixels(Uint8 *p, int n, Uint32 v, int bytes)
{
    if (bytes == 2) {
        const Uint16 v16 = Uint16(v);
        if ((v16 & 0xff) == v16 >> 8) {
            std::memset(p, v16 & 0xff, size_t(n) * 2);
            return;
        }
        for (int i = 0; i < n; ++i)
            std::memcpy(p + 2 * i, &v16, 2);
        return;
    }
    if (bytes == 1) {
        std::memset(p, int(v & 0xff), size_t(n));
        return;
    }
    Uint8 value[4] = {Uint8(v), Uint8(v >> 8), Uint8(v >> 16), Uint8(v >> 24)};
    if (bytes == 4)
        std::memcpy(value, &v, 4);  // one 32-bit store, as SDL stores it
    for (int i = 0; i < n; ++i)
        std::memcpy(p + size_t(i) * size_t(bytes), value, size_t(bytes));
}

}  // namespace

void restore_background()
{
    SDL_Surface *from = render::bkgd;
    SDL_Surface *to = render::screen;
    digest_ground(background_ground);
    if (!from || !to)
        return;
    if (!plain_copy_fits(from, to)) {
        last.kind = base::unknown;
        changed_whole_since_shown = true;
        SDL_UpperBlit(from, nullptr, to, nullptr);
        return;
    }
    std::array<uint16_t, bands> rows;
    if (drawn_cells_will_do(only_drawn_tiles_changed(base::picture, to) && last.picture == from &&
                               last.picture_pixels == from->pixels &&
                               last.picture_pitch == from->pitch,
                           rows)) {
        // From the pixels the last whole restore copied from.
        const int bytes = to->format->BytesPerPixel;
        const Uint8 *source = last.source;
        const size_t source_pitch = last.source_pitch;
        Uint8 *target = static_cast<Uint8 *>(to->pixels);
        each_drawn_run(rows, [&](int y, int x, int n) {
            copy_bytes(target + size_t(y) * to->pitch + size_t(x) * bytes,
                       source + size_t(y) * source_pitch + size_t(x) * bytes, size_t(n) * bytes);
        });
        return;
    }
    const placed_picture *copy = picture_placed_for(from, to);
    const Uint8 *source = copy ? copy->pixels : static_cast<const Uint8 *>(from->pixels);
    const int source_pitch = copy ? copy->pitch : from->pitch;
    copy_whole(source, source_pitch, to);
    remember(base::picture, to);
    last.picture = from;
    last.picture_pixels = from->pixels;
    last.picture_pitch = from->pitch;
    last.source = source;
    last.source_pitch = size_t(source_pitch);
}

void clear_to_black()
{
    SDL_Surface *s = render::screen;
    digest_ground(black_ground);
    if (!s || !s->format)
        return;
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    std::array<uint16_t, bands> rows;
    if (drawn_cells_will_do(only_drawn_tiles_changed(base::black, s) && last.black == black &&
                               s->pixels,
                           rows)) {
        const int bytes = s->format->BytesPerPixel;
        Uint8 *target = static_cast<Uint8 *>(s->pixels);
        each_drawn_run(rows, [&](int y, int x, int n) {
            fill_pixels(target + size_t(y) * s->pitch + size_t(x) * bytes, n, black, bytes);
        });
        return;
    }
    SDL_FillRect(s, nullptr, black);
    const SDL_Rect &clip = s->clip_rect;
    const bool whole = s->pixels && !SDL_MUSTLOCK(s) && clip.x == 0 && clip.y == 0 &&
                       clip.w == s->w && clip.h == s->h && s->format->BytesPerPixel >= 1 &&
                       s->format->BytesPerPixel <= 4;
    if (!whole) {
        last.kind = base::unknown;
        changed_whole_since_shown = true;
        return;
    }
    remember(base::black, s);
    last.black = black;
}

void forget_drawn_areas()
{
    last.kind = base::unknown;
    changed_whole_since_shown = true;  // written behind render's back
}

screen_changes take_screen_changes()
{
    screen_changes changes{changed_whole_since_shown || drawn_past_most, {}};
    for (int b = 0; b < bands; ++b)
        changes.cells[size_t(b)] = uint16_t(restored_since_shown[size_t(b)] | drawn[size_t(b)]);
    restored_since_shown = {};
    changed_whole_since_shown = false;
    return changes;
}

void forget_shown_frame()
{
    changed_whole_since_shown = true;
}

void forget_picture()
{
    free_placed_picture();
    forget_drawn_areas();
}

}  // namespace render

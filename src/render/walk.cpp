// render/walk: the walk of a clipped copy of a line from column to column (one or two
// rows per column inside the screen, rows of four columns worked out at once, lines along
// one row), and the locked look at the screen that picks the walk for its pixel size.
// It runs some 600 lines: the four-column rows (with their SSE2 path for 5-6-5)
// and the short columns share the walk's state and sit in its hottest loop, where the
// compiler must see them together.
#include "render/walk.h"

#include "render/column.h"
#include "render/digest.h"
#include "render/drawn_tiles.h"
#include "render/target.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace render::detail {

namespace {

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

// How a line's colour changes from column to column: graded, not at all (both ends one
// colour: the steps are 0 and the accumulators never change, adding 0 changes nothing),
// or graded from grey to grey on a direct format (the three channels start equal and
// step equally, so they stay equal bit for bit: one lane decides the pixel, looked up
// among the greys).
// graded565 is graded on an RGB 565 format, where four columns' pixels are put together at
// once (pixels_565).
enum shading { graded, flat, grey, graded565 };

// The far side of a column: the accumulators one step on and their pixel value.
template <bool Direct, shading Mode>
[[gnu::always_inline]] inline void step_colour(const target &t, channels d, channels &acc,
                                               Uint32 &pixel)
{
    if constexpr (Mode == flat)
        return;
    acc = acc + d;
    if constexpr (Mode == grey) {
        // The low byte as a byte, so that it indexes the greys without a sign extension.
        const Uint8 v = Uint8(static_cast<unsigned>(static_cast<int>(acc[0])));
        pixel = t.channel[768 + size_t(v)];
    } else {
        const shade e = truncated(acc);
        pixel = map_colour<Direct>(t, Uint8(e.r), Uint8(e.g), Uint8(e.b));
    }
}

// The columns a line from column x1 to x2 steps over, as the colour steps divide by them.
inline float columns_between(int x1, int x2)
{
    return static_cast<float>(x2 > x1 ? x2 - x1 : x1 - x2);
}

// The colour step per column of a line from column x1 to x2 (x1 != x2).
inline channels colour_step(color_type c1, color_type c2, int x1, int x2)
{
    const float run = columns_between(x1, x2);
    return difference(shade_of(c1), shade_of(c2)) / channels{run, run, run, run};
}

// Four two-byte pixels in one word, as they lie in memory from left to right.
inline uint64_t four_pixels(Uint32 first, Uint32 second, Uint32 third, Uint32 fourth)
{
    const uint64_t a = Uint16(first), b = Uint16(second), c = Uint16(third), d = Uint16(fourth);
    if constexpr (std::endian::native == std::endian::little)
        return a | b << 16 | c << 32 | d << 48;
    else
        return a << 48 | b << 32 | c << 16 | d;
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

// What column_on_screen writes for rows y .. y + n (n >= 2) from top in one colour, its
// pixel v, where no shadow can fall off the screen (see inner_run).
template <int Bytes>
[[gnu::always_inline]] inline void flat_run(const target &tl, Uint8 *top, int n, Uint32 v)
{
    rows_with_shadows<Bytes>(top, tl.pitch, n, tl.black, [v] { return v; });
}

// What column_on_screen writes for rows y .. y + n (n >= 2) from top, the pixel of the
// first, in colours c1 to c2 (truncated accumulators, as truncated_lanes gives them), where
// no shadow can fall off the screen. A row's shadow lies in the next column, so it never
// meets a pixel of this one: the stores of a column may go in any order. The colours stay
// in vector registers from the walk's accumulators to the pixels: taken apart into three
// ints and put together again they cost more than the column's stores.
template <int Bytes, bool Direct, bool Rgb565 = false>
[[gnu::always_inline]] inline void inner_run(const target &tl, Uint8 *top, int n,
                                             channel_ints c1, channel_ints c2)
{
    if (same_lanes(c1, c2)) {
        const Uint32 v = map_colour<Direct>(tl, Uint8(c1[0]), Uint8(c1[1]), Uint8(c1[2]));
        flat_run<Bytes>(tl, top, n, v);
        return;
    }
    channels acc = __builtin_convertvector(c1, channels);
    const float rows = static_cast<float>(n);
    const channels inc = __builtin_convertvector(c2 - c1, channels) /
                         channels{rows, rows, rows, rows};
    if constexpr (Rgb565 && Bytes == 2) {
        graded_rows_565(tl, top, n, acc, inc, true);
    } else {
        rows_with_shadows<Bytes>(top, tl.pitch, n, tl.black, [&tl, &acc, inc] {
            const shade c = truncated(acc);
            acc = acc + inc;
            return map_colour<Direct>(tl, Uint8(c.r), Uint8(c.g), Uint8(c.b));
        });
    }
}

// inner_run between two greys g1 and g2 on a direct format: the three channels would start
// equal and step equally, so one of them, the same float operations, decides every pixel.
template <int Bytes>
[[gnu::always_inline]] inline void grey_run(const target &tl, Uint8 *top, int n, int g1, int g2)
{
    const ptrdiff_t pitch = tl.pitch;
    const Uint32 black = tl.black;
    const Uint32 *const greys = tl.channel + 768;
    float acc = static_cast<float>(g1);
    const float inc = static_cast<float>(g2 - g1) / static_cast<float>(n);
    rows_with_shadows<Bytes>(top, pitch, n, black, [greys, &acc, inc] {
        const Uint32 v = greys[static_cast<int>(acc) & 0xff];
        acc = acc + inc;
        return v;
    });
}

// grey_run over three rows, n == 2, its ends' pixels p1 and p2 known: the step (g2 - g1) / 2
// and both sums are exact in single precision (halves of whole numbers below 512), so the
// middle row is grey (g1 + g2) / 2 rounded down and the last one g2. Most longer columns of
// an asteroid's edges are these.
template <int Bytes>
[[gnu::always_inline]] inline void grey_run_of_three(const target &tl, Uint8 *top, int g1, int g2,
                                                     Uint32 p1, Uint32 p2)
{
    const Uint32 middle = tl.channel[768 + size_t((g1 + g2) >> 1)];
    int row = 0;
    rows_with_shadows<Bytes>(top, tl.pitch, 2, tl.black, [&row, p1, middle, p2] {
        ++row;
        return row == 1 ? p1 : row == 2 ? middle : p2;
    });
}

// The walk of short_columns where every column lies at most at column 478 and every row
// at most at row 270, so that no shadow can fall off the screen and no edge needs a test.
// The rows of a line, trunc(x * m + k) rounded step by step, never decrease or never
// increase along it, so they all lie between the near row and the end row.
// Longer columns are written here as well, so it hands none back (false).
template <int Bytes, bool Direct, shading Mode>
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
    // One column, its far row yb, far accumulators next and far pixel pe already worked out.
    const auto column_to = [&](int yb, channels next, Uint32 pe) __attribute__((always_inline)) {
        const int dy = yb - ya;
        Uint8 *const at_b = at_a + dy * pitch;
        if (unsigned(dy + 1) > 2u) [[unlikely]] {
            // A longer column, wholly inside too: written here as column() would write it.
            if constexpr (Mode == flat) {
                flat_run<Bytes>(tl, dy > 0 ? at_a : at_b, dy > 0 ? dy : -dy, pa);
            } else if constexpr (Mode == grey) {
                const int ga = static_cast<int>(acc[0]) & 0xff;
                const int ge = static_cast<int>(next[0]) & 0xff;
                // pa and pe are the greys of ga and ge (step_colour).
                if (dy == 2)
                    grey_run_of_three<Bytes>(tl, at_a, ga, ge, pa, pe);
                else if (dy == -2)
                    grey_run_of_three<Bytes>(tl, at_b, ge, ga, pe, pa);
                else if (dy > 0)
                    grey_run<Bytes>(tl, at_a, dy, ga, ge);
                else
                    grey_run<Bytes>(tl, at_b, -dy, ge, ga);
            } else {
                const channel_ints a = truncated_lanes(acc);
                const channel_ints e = truncated_lanes(next);
                if (dy > 0)
                    inner_run<Bytes, Direct, Mode == graded565>(tl, at_a, dy, a, e);
                else
                    inner_run<Bytes, Direct, Mode == graded565>(tl, at_b, -dy, e, a);
            }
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
    const auto one = [&](int yb) __attribute__((always_inline)) {
        channels next = acc;
        Uint32 pe = pa;
        step_colour<Direct, Mode>(tl, d, next, pe);
        column_to(yb, next, pe);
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
        // Four columns on row ya (a shallow line between its steps): each keeps only its near
        // pixel, and their shadows lie side by side on the row below, so the row's four
        // pixels and the four shadows go out in one store each.
        const auto on_one_row = [&](Uint32 p0, Uint32 p1, Uint32 p2) __attribute__((always_inline)) {
            const bool ahead = s > 0;  // the columns run left to right
            const uint64_t four = ahead ? four_pixels(pa, p0, p1, p2) : four_pixels(p2, p1, p0, pa);
            const uint64_t shadows = four_pixels(black, black, black, black);
            Uint8 *const leftmost = ahead ? at_a : at_a - 3 * Bytes;
            std::memcpy(leftmost, &four, sizeof four);
            std::memcpy(leftmost + pitch + Bytes, &shadows, sizeof shadows);
            at_a += 4 * step;
        };
        const channel_ints same_row = {ya, ya, ya, ya};
        if constexpr (Mode == graded565) {
            // The four far accumulators, the same additions in turn, and their pixels at once.
            const channels n0 = acc + d, n1 = n0 + d, n2 = n1 + d, n3 = n2 + d;
            const channel_ints px = pixels_565(tl, n0, n1, n2, n3);
            if (!any_lane(rows != same_row)) {
                on_one_row(Uint32(px[0]), Uint32(px[1]), Uint32(px[2]));
                acc = n3;
                pa = Uint32(px[3]);
                continue;
            }
            column_to(rows[0], n0, Uint32(px[0]));
            column_to(rows[1], n1, Uint32(px[1]));
            column_to(rows[2], n2, Uint32(px[2]));
            column_to(rows[3], n3, Uint32(px[3]));
        } else {
            if constexpr (Bytes == 2) {
                if (!any_lane(rows != same_row)) {
                    channels next = acc;
                    Uint32 p0 = pa, p1, p2, p3;
                    step_colour<Direct, Mode>(tl, d, next, p0);
                    p1 = p0;
                    step_colour<Direct, Mode>(tl, d, next, p1);
                    p2 = p1;
                    step_colour<Direct, Mode>(tl, d, next, p2);
                    p3 = p2;
                    step_colour<Direct, Mode>(tl, d, next, p3);
                    on_one_row(p0, p1, p2);
                    acc = next;
                    pa = p3;
                    continue;
                }
            }
            // Column by column: fewer values live at once than with all four worked out first.
            one(rows[0]);
            one(rows[1]);
            one(rows[2]);
            one(rows[3]);
        }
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

// The row of a line's walk at column x (see walk_state).
inline int row_at(const walk_state &w, int x)
{
    float fb = static_cast<float>(x) * w.m;
    fb = fb + w.k;
    return static_cast<int>(fb);
}

// Whether a row's pixels and shadows all lie on the screen.
inline bool inner_row(int y)
{
    return y >= 0 && y <= height - 2;
}

// Whether a column at x whose near row is y can be walked by inner_columns, as far as its
// near side goes: its shadows then land on the screen.
inline bool inner_near_side(int x, int y)
{
    return x != width - 1 && inner_row(y);
}

// For a walk whose near row is inner but whose end row is not: the last column from w.x on
// (in steps of w.s) whose row is still inner, w.x itself when the next one's is not. The
// rows of a line never decrease or never increase along it, so the columns with inner rows
// come first and can be found by halving.
inline int last_inner_column(const walk_state &w)
{
    int inner = 0, outer = (w.end - w.x) * w.s;  // steps from w.x: row inner, row not
    while (outer - inner > 1) {
        const int mid = inner + (outer - inner) / 2;
        if (inner_row(row_at(w, w.x + mid * w.s)))
            inner = mid;
        else
            outer = mid;
    }
    return w.x + inner * w.s;
}

// Walks columns of one or two rows on the screen (every column of a line at most 45
// degrees steep, nearly always) and stops after any other, which it hands back in the
// far_ fields (true); or, false, at the end of the line or where the rest of it has become
// a walk for inner_columns. Kept apart from column() so that its loop has no call in it and
// keeps everything in registers.
template <int Bytes, bool Direct, shading Mode>
bool short_columns(const target &t, walk_state &w)
{
    // Only the columns at the screen's right edge and on its bottom row need the tests
    // below: a line clipped there walks its other columns in inner_columns and only those
    // here. They come first (the right edge is only ever a line's first column, and rows
    // move away from the bottom row) or last (rows move toward it).
    const bool near_inner = inner_near_side(w.x, w.ya);
    if (near_inner) {
        // One call, so that the walk is inlined here.
        const bool to_end = inner_row(w.end_row);
        const int last = to_end ? w.end : last_inner_column(w);
        if (last != w.x) {
            const int end = w.end;
            w.end = last;  // inner_columns walks up to w.end and reads no end row
            inner_columns<Bytes, Direct, Mode>(t, w);
            w.end = end;
            if (to_end)
                return false;
        }
    }
    // Copies the pixel stores cannot be taken to change, so they stay in registers.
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
        step_colour<Direct, Mode>(tl, d, next, pe);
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
            w.far_a = Mode == flat ? w.a : truncated(acc);
            w.far_e = Mode == flat ? w.a : truncated(next);
            far = true;
        }
        x += s;
        ya = yb;
        acc = next;
        pa = pe;
        if (far)
            break;
        if (!near_inner && inner_near_side(x, ya))
            break;  // past the columns at the edge: the rest goes to inner_columns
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
[[gnu::noinline]] void row_walk(const target &t, int x1, int x2, int y, color_type c1,
                                 color_type c2)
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
    const channels d = colour_step(c1, c2, x1, x2);
    channels acc = channels_of(shade_of(c1));
    Uint8 *p = row + x1 * Bytes;
    const ptrdiff_t step = s * Bytes;
    for (int x = x1; x != x2; x += s, p += step) {
        const shade c = truncated(acc);
        store<Bytes>(p, map_colour<Direct>(tl, Uint8(c.r), Uint8(c.g), Uint8(c.b)));
        acc = acc + d;
    }
}

// A clipped copy of a line that is neither one column nor one row, in one shading (see
// sloped_walk). Kept apart from walk(): its set-up saves every register and spills the
// walk's state, and the columns and rows (most of a text's strokes) paid for that on each
// call when it was one function; one for each shading, so that a line sets up only what
// its shading uses.
template <int Bytes, bool Direct, shading Mode>
[[gnu::noinline]] void shaded_walk(const target &t, const copy_type &p)
{
    const int x1 = p.x1, y1 = p.y1, x2 = p.x2, y2 = p.y2;
    const color_type c1 = p.c1, c2 = p.c2;
    walk_state w;
    w.m = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
    w.k = static_cast<float>(y1) - static_cast<float>(x1) * w.m;
    w.s = x2 > x1 ? 1 : -1;
    w.end = x2;
    w.end_row = row_at(w, x2);
    w.x = x1;
    w.ya = row_at(w, x1);
    w.a = shade_of(c1);
    if constexpr (Mode == flat) {
        w.d = channels{};
        w.acc = channels{};
    } else if constexpr (Mode == grey) {
        // The three channels' steps and starts are one lane's, worked out once.
        const float step = static_cast<float>(c2.r - c1.r) / columns_between(x1, x2);
        const float start = c1.r;
        w.d = channels{step, step, step, 0.0f};
        w.acc = channels{start, start, start, 0.0f};
    } else {
        w.d = colour_step(c1, c2, x1, x2);
        w.acc = channels_of(shade_of(c1));
    }
    w.pa = Mode == grey ? t.channel[768 + size_t(c1.r)] : map_colour<Direct>(t, c1.r, c1.g, c1.b);
    while (w.x != w.end)
        if (short_columns<Bytes, Direct, Mode>(t, w))
            column<Bytes, Direct>(t, w.far_x, w.far_ya, w.far_a, w.far_yb, w.far_e);
}

// A clipped copy of a line that is neither one column nor one row, in the shading its
// colours allow.
template <int Bytes, bool Direct>
void sloped_walk(const target &t, const copy_type &p)
{
    const color_type c1 = p.c1, c2 = p.c2;
    if (c1.r == c2.r && c1.g == c2.g && c1.b == c2.b)
        shaded_walk<Bytes, Direct, flat>(t, p);
    else if (Direct && c1.r == c1.g && c1.g == c1.b && c2.r == c2.g && c2.g == c2.b)
        shaded_walk<Bytes, Direct, grey>(t, p);
    else if (Bytes == 2 && Direct && t.rgb565)
        shaded_walk<Bytes, Direct, Bytes == 2 && Direct ? graded565 : graded>(t, p);
    else
        shaded_walk<Bytes, Direct, graded>(t, p);
}

// One clipped, colour-graded copy of a line (ends on the screen). Out of line, as row_walk
// is, so that the loop over a list in walk_copies keeps its few registers.
template <int Bytes, bool Direct>
[[gnu::noinline]] void walk(const target &t, const copy_type &p)
{
    if (p.x1 == p.x2) {
        // Both ends on the screen: the column needs none of column()'s tests.
        column_between<Bytes, Direct>(t, p.x1, p.y1, shade_of(p.c1), p.y2, shade_of(p.c2));
        return;
    }
    if (p.y1 == p.y2) {
        row_walk<Bytes, Direct>(t, p.x1, p.x2, p.y1, p.c1, p.c2);
        return;
    }
    sloped_walk<Bytes, Direct>(t, p);
}

// Runs f with the column writer for the screen's pixel size and mapping, the display
// locked; nothing at all for a surface that is missing, cannot be locked, or has a pixel
// size other than 1 to 4 bytes. Whether f ran.
template <typename F>
bool with_screen(F &&f)
{
    if (!lock_screen())
        return false;
    SDL_Surface *s = render::screen;
    const pixel_map &pm = map_for(s->format);
    const target t = target_of(s, pm);
    const bool d = pm.direct;
#if defined(SHARDFIELD_DRAW_ONLY_565)
    if (s->format->BytesPerPixel != 2 || !d) {
        unlock_screen();
        return false;
    }
    f.template operator()<2, true>(t);
#else
    switch (s->format->BytesPerPixel) {
    case 1: d ? f.template operator()<1, true>(t) : f.template operator()<1, false>(t); break;
    case 2: d ? f.template operator()<2, true>(t) : f.template operator()<2, false>(t); break;
    case 3: d ? f.template operator()<3, true>(t) : f.template operator()<3, false>(t); break;
    case 4: d ? f.template operator()<4, true>(t) : f.template operator()<4, false>(t); break;
    default: unlock_screen(); return false;
    }
#endif
    unlock_screen();
    return true;
}

}  // namespace

void walk_copies(const copy_type *copies, int n)
{
    if (n == 0)
        return;
    digest_copies(copies, n);
    const auto mark = [](const copy_type &c) { mark_copy(c.x1, c.y1, c.x2, c.y2); };
    const bool marking = !drawn_past_most;
    // Each copy is marked just before its walk: the marks of one list or-into the same few
    // words one after another, each waiting for the last, and between the walks that wait
    // is hidden. A copy that cannot be drawn is marked all the same.
    const bool walked = with_screen([&]<int Bytes, bool Direct>(const target &t) {
        if (marking) {
            for (int i = 0; i < n; ++i) {
                mark(copies[i]);
                walk<Bytes, Direct>(t, copies[i]);
            }
        } else {
            for (int i = 0; i < n; ++i)
                walk<Bytes, Direct>(t, copies[i]);
        }
    });
    if (!marking)
        return;
    if (!walked)
        for (int i = 0; i < n; ++i)
            mark(copies[i]);
    // A count costs about what marking two copies does: single lines leave it to the lists.
    if (n >= 4)
        drawn_past_most = drawn_count() > most_cells;
}

void walk_column(wide x, wide y1, color_type c1, wide y2, color_type c2)
{
    mark_column(x, y1, y2);
    const copy_type as_copy = {int(x), int(y1), int(x), int(y2), c1, c2};
    digest_copies(&as_copy, 1);
    with_screen([&]<int Bytes, bool Direct>(const target &t) {
        column<Bytes, Direct>(t, x, y1, shade_of(c1), y2, shade_of(c2));
    });
}

}  // namespace render::detail

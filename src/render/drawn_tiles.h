// render/drawn_tiles: the parts of the screen drawn into since the last restore, in cells
// of 32 columns by 16 rows, marked by the walks of render/walk before they draw each copy
// of a line (inline there: a mark costs a few operations) until so many are marked that
// the next restore copies the whole screen, and read and cleared by the restores of
// render/restore.
#pragma once

#include "render/changes.h"
#include "render/target.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace render::detail {

// Lines reach columns 0..479 and rows 0..271 (screen_width, screen_height).
constexpr int tile = cell_width;              // columns per tile: 64 bytes, a cache line, at 16 bits
constexpr int tiles = screen_width / tile;    // 15 per row
static_assert(screen_width % tile == 0 && tiles <= 16 && tiles == cell_columns);

constexpr int band = cell_height;                         // rows per band
constexpr int bands = (screen_height + band - 1) / band;  // 17
static_assert(bands == cell_rows);

// Bit t of band b: a pixel of columns 32t..32t+31 of rows 16b..16b+15 may have been drawn
// since the last restore. Cells this coarse keep the marking of a line down to a few
// operations per tile it crosses.
extern std::array<uint16_t, bands> drawn;

// Past this many drawn cells, one copy of the whole screen costs less than a copy per run
// of tiles: the restore puts back the whole screen.
constexpr int most_cells = tiles * bands * 3 / 5;

// Set once more than most_cells cells are marked; cleared with the marks. Marks only ever
// add cells until the next restore, and that restore will copy the whole screen, so the
// walks stop marking (in a crowded frame most of its lines come after this point).
extern bool drawn_past_most;

// What the restores put back since the frame shown last (render/changes), and whether
// anything else may have changed the screen or the display since then.
extern std::array<uint16_t, bands> restored_since_shown;
extern bool changed_whole_since_shown;

// How many cells are marked. The bands' bits are counted as whole words, by halves: baseline
// x86-64 has no instruction for it, and std::popcount calls a library routine per band.
inline int drawn_count()
{
    uint64_t words[(sizeof drawn + 7) / 8] = {};
    std::memcpy(words, drawn.data(), sizeof drawn);
    int n = 0;
    for (uint64_t w : words) {
        w = w - ((w >> 1) & 0x5555555555555555u);
        w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
        w = (w + (w >> 4)) & 0x0f0f0f0f0f0f0f0fu;
        n += int((w * 0x0101010101010101u) >> 56);
    }
    return n;
}

// Rows y1..y2 (clipped to the screen) of every tile column in bits.
inline void mark_rows(int y1, int y2, unsigned bits)
{
    if (y1 < 0)
        y1 = 0;
    if (y2 > screen_height - 1)
        y2 = screen_height - 1;
    // Most lines of a frame reach one band or two: the first and the last are marked
    // straight, a loop (which the compiler would unroll and vectorise at a cost in set-up)
    // only runs for the bands in between. Rows given the wrong way round (no caller does)
    // still mark those two bands, which only makes the next restore copy a little more.
    const unsigned first = unsigned(y1) / band, last = unsigned(y2) / band;
    const auto b = uint16_t(bits);
    drawn[first] |= b;
    drawn[last] |= b;
    for (unsigned i = first + 1; i < last; ++i)
        drawn[i] |= b;
}

// The tiles holding columns x1..x2 (x1 <= x2, both within -1..480).
inline unsigned tiles_of(int x1, int x2)
{
    if (x1 < 0)
        x1 = 0;
    if (x2 > screen_width - 1)
        x2 = screen_width - 1;
    if (x1 > x2)
        return 0;
    const unsigned t1 = unsigned(x1) / tile, t2 = unsigned(x2) / tile;
    return ((2u << t2) - 1u) & ~((1u << t1) - 1u);
}

// A clipped copy of a line (its ends on the screen) is about to be drawn.
inline void mark_copy(int x1, int y1, int x2, int y2)
{
    // The box of the copy's ends, one column more to the right and one row more below for
    // the shadows. A sloping line's rows, rounded in single precision, may fall one row
    // outside it; a line along one row or column has exactly the rows of its ends. A box is
    // more than a long sloping line touches, but it is marked in a few operations, and the
    // lines of a frame are mostly short.
    const int left = x1 < x2 ? x1 : x2, right = x1 < x2 ? x2 : x1;
    const int top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
    const int slack = x1 == x2 || y1 == y2 ? 0 : 1;
    // Ends on the screen: the box starts at column 0 or later and ends at column 480 at
    // most, which the last mask leaves out (no pixel lies there), so no clamping is needed.
    const unsigned t1 = unsigned(left) / tile, t2 = unsigned(right + 1) / tile;
    const unsigned bits = ((2u << t2) - 1u) & ~((1u << t1) - 1u) & ((1u << tiles) - 1u);
    mark_rows(top - slack, bottom + 1 + slack, bits);
}

// A column at x from row y1 to row y2, rows in either order and anywhere.
inline void mark_column(int64_t x, int64_t y1, int64_t y2)
{
    if (x < -1 || x > screen_width - 1)
        return;
    const int64_t top = y1 < y2 ? y1 : y2, bottom = y1 < y2 ? y2 : y1;
    if (bottom < -1 || top > screen_height - 1)
        return;
    mark_rows(int(top < 0 ? 0 : top), int(bottom + 1 > screen_height - 1 ? screen_height - 1 : bottom + 1),
              tiles_of(int(x), int(x) + 1));
}


}  // namespace render::detail

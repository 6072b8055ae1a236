// render/walk: the walk of a clipped line from column to column, and the look at the
// screen around it (lock, pixel format, pixel size). Called by the public drawing calls
// of render/line with lines already clipped to the screen.
#pragma once

#include "render/line.h"

#include <cstdint>

namespace render::detail {

// One clipped copy of a line: its ends on the screen, graded from c1 at the first to c2.
struct copy_type {
    int x1, y1, x2, y2;
    color_type c1, c2;
};

// Draws n copies, of one line or of several (a shape, a text), in that order under one
// look at the screen; nothing when the screen is missing, cannot be locked or has a pixel
// size other than 1 to 4 bytes.
void walk_copies(const copy_type *copies, int n);
// One column at x from row y1 in c1 to row y2 in c2, rows in either order and anywhere.
void walk_column(int64_t x, int64_t y1, color_type c1, int64_t y2, color_type c2);

}  // namespace render::detail

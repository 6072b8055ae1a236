// render/shape: lines gathered into one list and drawn together under one look at the
// screen, for the shapes of render/polar, the texts of render/font and draw_lines (an
// asteroid's six edges, every stroke of a text, the sparks of a frame): the same pixels as
// drawing each line with draw_line_wide in turn, the lock, the check of the pixel format
// and the choice of walk once per list instead of once per line. Implemented in
// render/line.cpp.
#pragma once

#include "render/target.h"
#include "render/walk.h"

#include <array>
#include <cstdint>

namespace render::detail {

constexpr int max_copies = 3;  // a line, one copy shifted across the screen, one down or up

// The line and its wrap-around copies, clipped, in the order they are drawn, into out
// (room for max_copies); how many are visible. Coordinates as draw_line_wide takes them.
// clip_copies takes a line wholly on the screen (most lines) as it is, inline;
// clip_off_screen does the rest.
int clip_off_screen(int64_t x1, int64_t y1, color_type c1, int64_t x2, int64_t y2,
                    color_type c2, copy_type *out);

inline int clip_copies(int64_t x1, int64_t y1, color_type c1, int64_t x2, int64_t y2,
                       color_type c2, copy_type *out)
{
    const auto on = [](int64_t v, int extent) { return uint64_t(v) < uint64_t(extent); };
    if (on(x1, screen_width) && on(x2, screen_width) && on(y1, screen_height) &&
        on(y2, screen_height)) {
        out[0] = copy_type{int(x1), int(y1), int(x2), int(y2), c1, c2};
        return 1;
    }
    return clip_off_screen(x1, y1, c1, x2, y2, c2, out);
}

// A list of copies waiting to be drawn. A local of the shape being drawn, never kept.
struct line_list {
    static constexpr int capacity = 60;  // copies: twenty lines that each wrap both ways
    std::array<copy_type, capacity> copies;
    int n = 0;  // copies held, 0..capacity
};

// Draws what the list holds, in order, and empties it.
void draw_list(line_list &list);

// Adds a line and its copies; when they might not fit, what the list holds is drawn first.
inline void add_line(line_list &list, int64_t x1, int64_t y1, color_type c1, int64_t x2,
                     int64_t y2, color_type c2)
{
    if (list.n > line_list::capacity - max_copies)
        draw_list(list);
    list.n += clip_copies(x1, y1, c1, x2, y2, c2, list.copies.data() + list.n);
}

}  // namespace render::detail

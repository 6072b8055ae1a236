// render/changes: which parts of the screen may differ from the frame shown last, so that
// the display enlarges and hands on only those. render keeps the record itself: what the
// restores put back and what the lines have marked since (render/drawn_tiles), or "all of
// it" once anything wrote the screen some other way. What shows a frame (platform/display
// on the desktop, the page's SDL_Flip in platform_web) takes it once per frame shown.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>

namespace render {

// The screen in cells of 32 columns by 16 rows: 15 across, 17 down (the last one 16 rows
// of 272 short by nothing: 17 x 16 = 272).
constexpr int cell_width = 32;   // columns per cell
constexpr int cell_height = 16;  // rows per cell
constexpr int cell_columns = 15;
constexpr int cell_rows = 17;
// Bit c of row r: the cell of columns 32c..32c+31 and rows 16r..16r+15.
using cell_marks = std::array<uint16_t, cell_rows>;

struct screen_changes {
    bool whole;        // any pixel may have changed: the whole screen is to be shown
    cell_marks cells;  // otherwise the cells that may have (none at all is possible)
};

// What may have changed since the last call; from then on nothing has.
screen_changes take_screen_changes();

// The marked cells as rectangles of the screen, how many: each row's runs of cells (apart
// by at most one unmarked cell, which costs less to show than another rectangle), a run
// with the columns of one in the row above joined to it.
constexpr int most_cell_rects = cell_rows * ((cell_columns + 1) / 2);
using cell_rects = std::array<SDL_Rect, most_cell_rects>;
int rects_of(const cell_marks &cells, cell_rects &rects);

// The screen was written some other way than by render's lines and restores (a copy put
// back), or the display may no longer show the last frame (a display opened again, a
// switch to full screen): the next take_screen_changes answers "whole".
void forget_shown_frame();

}  // namespace render

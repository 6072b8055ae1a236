// render/line: colours, the clipped colour-graded line with its one-pixel drop shadow, and
// the wrap-around copies. Writes pixels into render::screen (render/target.h), locking it
// where SDL asks, and marks the cells it draws into for the next restore (render/restore.h);
// owns no game state (the checked colour mapping is render/pixel_format's); reads no input.
// Everything the game shows, apart from the background, goes through draw_line's clipping
// and walk: line by line, or a shape's or a text's lines as one list (render/shape).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace render {

// Four bytes wide (one unused), so that a colour is built and passed in one register: as
// three bytes it went through the stack, each byte stored alone and then read back as one
// wider word, which stalls until the stores have landed.
struct alignas(4) color_type {
    unsigned char r, g, b;
};

// A colour from three channels, each above 255 taken as 255. Inline: the shapes build a
// colour for every vertex.
inline color_type mkcolor(int r, int g, int b)
{
    return color_type{static_cast<unsigned char>(r < 256 ? r : 255),
                      static_cast<unsigned char>(g < 256 ? g : 255),
                      static_cast<unsigned char>(b < 256 ? b : 255)};
}

void draw_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2);
// draw_line for coordinates beyond the int range (shapes and text far off the screen, the
// shifted copies of a line near the int limits): the same line, nothing clipped away early.
// Coordinates must lie within +-wide_limit; a line with any end beyond it is not drawn.
constexpr int64_t wide_limit = int64_t(1) << 62;
void draw_line_wide(int64_t x1, int64_t y1, color_type c1, int64_t x2, int64_t y2, color_type c2);
void draw_thick_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2);
// A line as draw_line_wide takes it.
struct line_ends {
    int64_t x1, y1;
    color_type c1;
    int64_t x2, y2;
    color_type c2;
};
// draw_line_wide on each of n lines in turn (the same pixels), under one look at the screen:
// for many short lines at once, such as the sparks of the bullets and the debris.
void draw_lines(const line_ends *lines, int n);
void sdl_drawline(int x1, int y1, color_type c1, int x2, int y2, color_type c2);
void drawvertline(int x, int y1, color_type c1, int y2, color_type c2);
int clip(int &x1, int &y1, int &x2, int &y2);
int encode(float x, float y);
void putpixel(SDL_Surface *surface, int x, int y, Uint32 pixel);

// Drops the remembered pixel format of the screen (it is also refreshed by itself whenever
// the screen's format changes), so that the next line checks the colour mapping afresh.
void forget_screen_format();

}  // namespace render

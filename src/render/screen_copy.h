// render/screen_copy: a copy of the screen's pixels in memory of the caller's, taken and
// put back byte for byte, for pictures that must come back exactly (a pause's frame), and
// the screen dimmed under a card over it. No
// allocation and no SDL surface calls, which in the browser go to canvases that know
// nothing of the game's own drawing surface. Used by play/pause and replay/replay.
#pragma once

#include "render/digest.h"
#include "render/target.h"

#include <SDL.h>

#include <cstddef>

namespace render {

// Room for any screen of the game's size, at up to 4 bytes a pixel.
constexpr std::size_t screen_copy_capacity = std::size_t(screen_width) * screen_height * 4;

// A copy, and the shape of the screen it was taken from: it goes back only onto a screen
// of the same shape.
struct screen_copy {
    Uint8 *pixels;  // screen_copy_capacity bytes of the caller's
    bool valid;
    int w, h;
    Uint8 bytes_per_pixel;
    Uint32 rmask, gmask, bmask;
    digest_state digest;  // render/digest's, as the copy was taken
};

// Copies render::screen as it is now; false (and nothing held) when that failed.
bool take_screen_copy(screen_copy &copy);
// Puts the copy back onto render::screen, and its digest back with it; false (and nothing
// written) when nothing is held or the screen is now of another shape (a display opened
// again since).
bool put_screen_copy(const screen_copy &copy);

// Every pixel of render::screen at a quarter of its brightness (each channel divided by
// four), for a text over the picture to stand out; the next restore puts back the whole
// screen.
void dim_screen();

}  // namespace render

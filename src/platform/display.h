// platform/display: the desktop's display around the 480x272 picture the game draws. The
// window, which the player may resize and maximise, and full screen both show the picture
// as large as fits, sharp (fullscreen_scale = sharp) or at the largest whole-number scale
// that fits (whole), centred on black; in full screen with fullscreen_scale = fill SDL
// stretches a 480x272 display to the screen's height instead, as before. Owns the display surface SDL opened and the picture, render::screen: a
// surface of its own that no change of display touches, so that every frame stays the
// game's exactly. setup opens the displays and handles their failures; play and the title
// reach it through render's hooks. Draws nothing of the game itself. Owns the display
// settings too, which shardfield/settings sets from the settings file.
#pragma once

#include "render/changes.h"
#include "render/target.h"

#include <SDL.h>

namespace shardfield {

// The display as the player set it: shardfield/settings reads it from the settings file.
constexpr int max_scale = 16;  // the window's first size: 16 x 480 x 272 at most

// How full screen and a window of another size enlarge the picture: as large as fits with
// its shape kept, enlarged by the whole scale above and smoothed down (sharp; a display
// of 32 bits), by the largest whole number that fits (whole), both centred on black; or,
// in full screen only, stretched by SDL to the screen's height (fill, unequal pixels; a
// window then enlarges by whole numbers).
enum class fullscreen_fit { whole, fill, sharp };

struct display_settings_type {
    int scale = 0;       // the window's first size as a multiple of 480 x 272; 0: auto
    int fullscreen = 0;  // 1: start in full screen, as --fullscreen
    fullscreen_fit fit = fullscreen_fit::sharp;
};
extern display_settings_type display_settings;

// The largest whole-number scale at which 480x272 fits into w x h (1 when nothing larger
// fits, also on a display smaller than the picture), with the picture centred.
render::picture_place_type place_picture(int w, int h);
// The sharp picture in w x h: as large as fits with its shape kept (1905 x 1080 in
// 1920 x 1080), made from the whole scale above (4), centred; where that size is a whole
// scale, or smaller than the picture, place_picture's.
render::picture_place_type place_sharp_picture(int w, int h);

// The picture onto the display at `place`, each pixel as scale x scale display pixels,
// clipped to the display, or sharp at w x h (place_sharp_picture; on a display of 32 bits,
// else by the whole scale that fits); the rest of the display is left as it is.
void scale_picture(const SDL_Surface *picture, SDL_Surface *display,
                   render::picture_place_type place);

// The screen's size, as SDL gave it before the first mode was set (0 x 0 when it could
// not tell): full screen at whole scale opens a display of this size.
void note_desktop_size(int w, int h);
// The window's size for the next window opened: at least 480x272.
void set_window_size(int w, int h);

// Sets the video mode for a window of the size set, or for full screen (the screen's size,
// or 480x272 for fill, or when the screen's size is not known). Null when SDL refuses; the
// display before may then be gone, and another mode must be set.
SDL_Surface *open_display_mode(int want_fullscreen);
// From now on the picture is shown on this display, which is cleared to black. The first
// call makes the picture, in the display's 16-bit format, and hands it to render.
void use_display(SDL_Surface *display);
// The display in use, or null.
SDL_Surface *current_display();

// The picture as it is now, on the display: the parts that changed since the last show
// enlarged and handed to SDL (SDL_UpdateRects), or all of it (SDL_Flip) after anything
// render cannot account for, on a new display and on one of two buffers in turn.
void show_picture();

// What the last show handed to SDL: the whole display, or these rectangles of it.
struct shown_area_type {
    bool whole;
    int n;  // rectangles, 0..render::most_cell_rects
    render::cell_rects rects;
};
const shown_area_type &last_shown_area();

// Lets go of the picture and forgets the display (SDL_Quit closes it).
void close_display();

}  // namespace shardfield

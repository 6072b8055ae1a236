// render/target: the surface that every line, shape and text is drawn into, and the
// background picture laid under every play frame. Both belong to render. The start-up code
// opens the display and hands it over with set_target and set_background; the tests, the
// fuzz targets and the benchmark hand over their own surfaces the same way. render never
// opens, flips or frees them. toggle_fullscreen() lets play and the title switch between
// window and full screen, show_frame() shows a finished frame and follow_resize() follows
// the player's resizing of the window, through functions the start-up code registers.
#pragma once

#include <SDL.h>

namespace render {

constexpr int screen_width = 480;   // display width in pixels
constexpr int screen_height = 272;  // display height in pixels
constexpr int screen_depth = 16;    // bits per pixel

extern SDL_Surface *screen;  // the drawing target (the display surface in the game), or null
extern SDL_Surface *bkgd;    // background in the target's pixel format, or null
extern int fullscreen;       // 1 while the display is a full-screen one
// 1 while frames are drawn but not shown: show_frame does nothing (a replay's frames run
// unseen up to the one its viewer watches from); 0 otherwise.
extern int frames_unseen;

// Makes surface the drawing target (null: nothing is drawn). The line renderer checks the
// new surface's pixel format afresh at its next line.
void set_target(SDL_Surface *surface);
// The picture under every play frame; it must be in the target's size and format to be
// copied straight, anything else goes through SDL's blit. Hand it over again after
// changing its pixels, and the target after changing its format, size or memory: render
// remembers both (the colour mapping, the tiles drawn since the last restore, a copy of
// the picture's pixels).
void set_background(SDL_Surface *picture);

// A display function of the start-up code, given the full-screen state wanted (0 or 1).
using display_hook = bool (*)(int want_fullscreen);
// reopen sets the video mode again and hands the new display and a background converted
// for it over with set_target and set_background; true when it did. settle runs after
// SDL switched the display itself (its result is not used). Either may be null.
void set_display_hooks(display_hook reopen, display_hook settle);
// Switches between window and full screen: SDL_WM_ToggleFullScreen where SDL can do it
// on the open display, otherwise the reopen hook. Keeps fullscreen up to date; true when
// the display was switched. The picture must be drawn and flipped again afterwards.
bool toggle_fullscreen();

// Where the picture lies on the display the player sees: each of its pixels shown as
// scale x scale pixels, the top-left one at (x, y). {1, 0, 0} where the picture is the
// display itself or SDL enlarges it (SDL then reports the mouse in the picture's pixels).
// A picture shown at another size than a whole multiple (shardfield's sharp enlarging)
// gives that size as w x h, made from the whole scale above it; w and h 0: scale x 480 by
// scale x 272.
struct picture_place_type {
    int scale = 1;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};
extern picture_place_type picture_place;
// A point of the display (where a mouse event happened) as the point of the picture under
// it; a point beside the picture becomes (65535, 65535), outside any picture.
void to_picture(int &x, int &y);

// show presents the frame drawn into screen on the display; resize gives the display the
// size the player gave the window (in display pixels). Either may be null.
using show_hook = void (*)();
using resize_hook = void (*)(int w, int h);
void set_frame_hooks(show_hook show, resize_hook resize);
// The frame drawn into screen, shown: by the show hook, or SDL_Flip(screen) without one;
// nothing while frames_unseen is set.
void show_frame();
// The window was resized to w x h: kept until follow_resize, so that a run of resizes
// (the player dragging an edge) sets the display once, to the last size.
void note_resize(int w, int h);
void follow_resize();

}  // namespace render

/*
 * Holds the surfaces that drawing and restoring work on, and passes display work on to hooks set
 * from outside. Replacing a surface also drops what the restores remember of the old one. Frames
 * go out through the show hook or, without one, SDL_Flip; resizes are noted first and handed on
 * later by follow_resize.
 */
#include "render/target.h"

#include "render/changes.h"
#include "render/line.h"
#include "render/restore.h"

#include <cstdint>

namespace render {

SDL_Surface *screen = nullptr;
SDL_Surface *bkgd = nullptr;
int fullscreen = 0;
int frames_unseen = 0;

namespace {

display_hook reopen_display = nullptr;
display_hook settle_display = nullptr;
show_hook show_display = nullptr;
resize_hook resize_display = nullptr;

constexpr int outside = 65535;
int resized_w = 0;  // the size of the last resize not yet followed; 0 when none waits
int resized_h = 0;

// Whole pixels of the picture from display pixels: rounds down also left of the picture.
int picture_coordinate(int display, int origin, int scale, int shown, int size)
{
    const int offset = display - origin;
    // A negative offset must be caught before dividing: -1 / 2 is 0 in C++, which would pass for
    // the first pixel. With 960 display pixels showing 640, offset 300 gives 200; with shown 0 and
    // scale 2, offset 7 gives 3.
    int p = -1;
    if (offset >= 0)
        p = shown > 0 ? int(int64_t(offset) * size / shown) : offset / scale;
    return p < size ? p : -1;
}

}  // namespace

void set_target(SDL_Surface *surface)
{
    screen = surface;
    forget_screen_format();
    // The restores know a surface by its address, which a new one may share with the old, so they
    // are told outright.
    forget_drawn_areas();
}

void set_background(SDL_Surface *picture)
{
    bkgd = picture;
    forget_picture();
}

void set_display_hooks(display_hook reopen, display_hook settle)
{
    reopen_display = reopen;
    settle_display = settle;
}

bool toggle_fullscreen()
{
    if (screen == nullptr)
        return false;
    const int want = fullscreen ? 0 : 1;
    forget_shown_frame();  // whatever happens, the next frame is shown whole
    // SDL's own switch keeps the surface and its pixels; it only works on the display.
    if (screen == SDL_GetVideoSurface() && SDL_WM_ToggleFullScreen(screen) &&
        ((screen->flags & SDL_FULLSCREEN) != 0) == (want == 1)) {
        // Set only once the surface's own flag confirms the switch; otherwise the reopen hook gets
        // its turn.
        fullscreen = want;
        if (settle_display != nullptr)
            settle_display(want);
        return true;
    }
    return reopen_display != nullptr && reopen_display(want);
}

picture_place_type picture_place;

void to_picture(int &x, int &y)
{
    const picture_place_type p = picture_place;
    if (p.scale == 1 && p.x == 0 && p.y == 0 && p.w == 0 && p.h == 0)
        return;
    const int px = picture_coordinate(x, p.x, p.scale, p.w, screen_width);
    const int py = picture_coordinate(y, p.y, p.scale, p.h, screen_height);
    // A miss on one axis moves both coordinates outside, so no point is left half on the picture.
    if (px < 0 || py < 0) {
        x = outside;
        y = outside;
        return;
    }
    x = px;
    y = py;
}

void set_frame_hooks(show_hook show, resize_hook resize)
{
    show_display = show;
    resize_display = resize;
    // A size noted before the hooks changed is dropped, not passed to the new one.
    resized_w = 0;
    resized_h = 0;
}

void show_frame()
{
    if (frames_unseen)
        return;
    if (show_display != nullptr)
        show_display();
    else if (screen != nullptr)
        SDL_Flip(screen);
}

void note_resize(int w, int h)
{
    // Overwrites a waiting size, so of several resizes only the last is followed.
    resized_w = w;
    resized_h = h;
}

void follow_resize()
{
    if (resized_w <= 0 || resized_h <= 0)
        return;
    const int w = resized_w;
    const int h = resized_h;
    // Cleared before the hook runs, so that a resize noted during the call is kept for the next
    // one.
    resized_w = 0;
    resized_h = 0;
    if (resize_display != nullptr)
        resize_display(w, h);
}

}  // namespace render

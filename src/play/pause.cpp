#include "play/pause.h"

#include "render/font.h"
#include "render/line.h"
#include "render/restore.h"
#include "render/screen_copy.h"
#include "render/target.h"

namespace play {

namespace {

// The frame of play under the text, in storage of our own: no allocation when a pause
// begins.
Uint8 held_pixels[render::screen_copy_capacity];
render::screen_copy held = {held_pixels, false, 0, 0, 0, 0, 0, 0, {}};

}  // namespace

bool hold_frame()
{
    return render::take_screen_copy(held);
}

void draw_paused_text()
{
    // Bold pale yellow with the lines' black shadow reads over the dark sky and the planet.
    const render::color_type colour = render::mkcolor(255, 240, 160);
    render::draw_text(paused_text, paused_x, paused_y, paused_size, colour);
    render::draw_text(paused_text, paused_x + 1, paused_y + 1, paused_size, colour);
}

void draw_paused()
{
    if (render::screen == nullptr)
        return;
    // A display opened again since the pause (full screen) of another shape shows the text
    // over what it holds.
    render::put_screen_copy(held);
    draw_paused_text();
}

void draw_held_frame()
{
    render::put_screen_copy(held);
    render::forget_drawn_areas();  // the copy may hold what the next frame does not draw
}

void release_frame()
{
    held.valid = false;
}

}  // namespace play

// render/restore: what lies under each frame's drawing, put back before the next frame is
// drawn: the background picture under play (render::bkgd, read from a copy of its pixels
// that lies where the copy back runs fastest), plain black under the title.
// Every line render draws marks the parts of the screen it touches (tiles of 32 columns by
// 16 rows, the shadows and the wrap-around copies included), so that the next restore of
// the same kind copies back only those tiles; once most of the screen is marked, that
// restore copies all of it and the lines after are not marked. Anything that could leave
// other pixels changed makes the next restore a full one: the first restore, a new target
// or background (set_target, set_background), a change of the surface's size, pitch, pixel
// memory or format, a switch between the two kinds, and forget_drawn_areas(). The frame
// loops of play and the title call these; the walks of render/walk do the marking
// (render/drawn_tiles).
#pragma once

namespace render {

// The background picture over the whole screen (SDL's blit where it is more than a copy).
void restore_background();
// Black over the whole screen, as SDL_FillRect would leave it.
void clear_to_black();
// The screen may hold pixels render did not draw (a new run of frames, a test's or another
// module's own writes): the next restore puts back the whole screen.
void forget_drawn_areas();
// A picture (or none) is handed over: forget_drawn_areas(), and the restores' own copy of
// the old picture is freed (the next whole restore copies the new one).
void forget_picture();

}  // namespace render

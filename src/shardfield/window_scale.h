// shardfield/window_scale: how large the 480x272 picture appears on the desktop and how
// sdl12-compat presents it. Only sets environment variables that the player left unset;
// setup calls apply_presentation_defaults before SDL_Init and apply_window_scale after
// it, before the mode is set. Draws nothing and leaves the 480x272 surface as it is.
#pragma once

namespace shardfield {

// The window takes at most this share of the desktop's width and of its height.
constexpr int window_share_num = 4;
constexpr int window_share_den = 5;

// Where a machine with a GPU has its render node; without one, Mesa renders in software.
constexpr const char *gpu_render_node = "/dev/dri/renderD128";

// The largest whole-number scale at which 480x272 fits into four fifths of a desktop of
// desktop_w x desktop_h pixels; 1 when nothing larger fits or the size is unknown (<= 0).
int window_scale_for_desktop(int desktop_w, int desktop_h);

// Crisp pixels (SDL12COMPAT_SCALE_METHOD=nearest) and, without a GPU, SDL's software
// renderer (SDL_RENDER_DRIVER=software with SDL_FRAMEBUFFER_ACCELERATION=0, only when the
// player has set neither of the two). sdl12-compat reads its scale method in SDL_Init.
void set_presentation_defaults(bool has_gpu);
void apply_presentation_defaults();  // the same, with has_gpu from the render node

// SDL12COMPAT_WINDOW_SCALING for this desktop, unless the player has set it. sdl12-compat
// reads it when the mode is set.
void set_window_scale_default(int desktop_w, int desktop_h);
void apply_window_scale();  // the same for the desktop SDL reports; needs video up

}  // namespace shardfield

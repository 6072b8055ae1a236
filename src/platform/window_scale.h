// platform/window_scale: how large the window first is and how SDL presents it. Only
// sets environment variables that the player left unset; setup calls
// apply_presentation_defaults before SDL_Init and first_window_scale before the first mode
// is set. Draws nothing and leaves the 480x272 picture as it is.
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

// The window's class (SDL_VIDEO_X11_WMCLASS=shardfield, which both SDL 1.2s read, so that
// docks match the window to the desktop entry whatever the program file is called), crisp
// pixels where SDL enlarges (SDL12COMPAT_SCALE_METHOD=nearest) and, without a GPU, SDL's
// software renderer (SDL_RENDER_DRIVER=software with SDL_FRAMEBUFFER_ACCELERATION=0, only
// when the player has set neither of the two). sdl12-compat reads its scale method in
// SDL_Init.
void set_presentation_defaults(bool has_gpu);
void apply_presentation_defaults();  // the same, with has_gpu from the render node

// The window's first size as a multiple of 480x272: the settings' scale when one is given
// (above 0), else the player's own SDL12COMPAT_WINDOW_SCALING from 1 to 16, fractions too
// (sdl12-compat's variable, which it ignores for a window that can be resized), else
// window_scale_for_desktop.
double first_window_scale(int settings_scale, int desktop_w, int desktop_h);

}  // namespace shardfield

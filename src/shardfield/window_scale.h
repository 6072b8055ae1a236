// shardfield/window_scale: how large the 480x272 picture appears on the desktop and how
// sdl12-compat presents it. Only sets environment variables that the player left unset;
// setup calls apply_window_scale once, after SDL_Init(SDL_INIT_VIDEO) and before the mode
// is set. Draws nothing and leaves the 480x272 display surface as it is.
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

// The defaults for this desktop, each set only where the player has not set it:
// SDL12COMPAT_WINDOW_SCALING (the scale above), SDL12COMPAT_SCALE_METHOD=nearest and,
// without a GPU, SDL_RENDER_DRIVER=software with SDL_FRAMEBUFFER_ACCELERATION=0 (those
// two only when the player has set neither).
void set_display_defaults(int desktop_w, int desktop_h, bool has_gpu);

// Reads the desktop size from SDL, looks for the GPU, then set_display_defaults.
void apply_window_scale();

}  // namespace shardfield

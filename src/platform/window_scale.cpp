#include "platform/window_scale.h"

#include "render/target.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace shardfield {

namespace {

// How many whole copies of `size` fit into four fifths of `room`. 64-bit, so that no
// desktop size can overflow.
long long scale_along(int room, int size)
{
    const long long share = static_cast<long long>(room) * window_share_num;
    return share / (static_cast<long long>(size) * window_share_den);
}

void set_unless_set(const char *name, const char *value)
{
    setenv(name, value, 0);  // 0: a value the player gave is kept
}

}  // namespace

int window_scale_for_desktop(int desktop_w, int desktop_h)
{
    if (desktop_w <= 0 || desktop_h <= 0)
        return 1;
    const long long scale = std::min(scale_along(desktop_w, render::screen_width),
                                     scale_along(desktop_h, render::screen_height));
    return scale < 1 ? 1 : static_cast<int>(scale);
}

void set_presentation_defaults(bool has_gpu)
{
    set_unless_set("SDL_VIDEO_X11_WMCLASS", "shardfield");
    // The classic SDL 1.2 ignores all of these.
    set_unless_set("SDL12COMPAT_SCALE_METHOD", "nearest");

    // Without a GPU, sdl12-compat's OpenGL path runs on Mesa's software rasteriser and
    // costs about five times the CPU of SDL's own software renderer at the same scale.
    // The two variables only work together, so a player who set either keeps control.
    if (!has_gpu && std::getenv("SDL_RENDER_DRIVER") == nullptr &&
        std::getenv("SDL_FRAMEBUFFER_ACCELERATION") == nullptr) {
        set_unless_set("SDL_RENDER_DRIVER", "software");
        set_unless_set("SDL_FRAMEBUFFER_ACCELERATION", "0");
    }
}

void apply_presentation_defaults()
{
    set_presentation_defaults(access(gpu_render_node, F_OK) == 0);
}

double first_window_scale(int settings_scale, int desktop_w, int desktop_h)
{
    if (settings_scale > 0)
        return settings_scale;
    if (const char *text = std::getenv("SDL12COMPAT_WINDOW_SCALING")) {
        char *end = nullptr;
        const double scale = std::strtod(text, &end);
        if (end != text && *end == '\0' && scale >= 1.0 && scale <= 16.0)
            return scale;
    }
    return window_scale_for_desktop(desktop_w, desktop_h);
}

}  // namespace shardfield

#include "soak/guarded_surface.h"

#include <cstring>

namespace {

constexpr int view_width = 480;
constexpr int view_height = 272;

long first_changed(const unsigned char *base, const unsigned char *bytes, std::size_t n)
{
    for (std::size_t k = 0; k < n; ++k)
        if (bytes[k] != guard_byte)
            return long(bytes + k - base);
    return -1;
}

}  // namespace

bool make_guarded_surface(guarded_surface &surface, int bits_per_pixel, int margin)
{
    Uint32 rmask = 0, gmask = 0, bmask = 0;
    switch (bits_per_pixel) {
    case 8: break;  // a palette surface
    case 16: rmask = 0xf800; gmask = 0x07e0; bmask = 0x001f; break;
    case 24:
    case 32: rmask = 0xff0000; gmask = 0x00ff00; bmask = 0x0000ff; break;
    default: return false;
    }
    surface.bytes_per_pixel = bits_per_pixel / 8;
    surface.margin = margin;
    surface.pitch = (view_width + 2 * margin) * surface.bytes_per_pixel;
    surface.buffer.assign(std::size_t(surface.pitch) * (view_height + 2 * margin), guard_byte);
    surface.pattern.assign(std::size_t(surface.pitch) * (margin + 1), guard_byte);
    unsigned char *origin = surface.buffer.data() + std::size_t(margin) * surface.pitch +
                            std::size_t(margin) * surface.bytes_per_pixel;
    surface.view = SDL_CreateRGBSurfaceFrom(origin, view_width, view_height, bits_per_pixel,
                                            surface.pitch, rmask, gmask, bmask, 0);
    if (!surface.view)
        return false;
    // The visible area starts black, as the display does; only the guards keep the pattern.
    for (int row = 0; row < view_height; ++row)
        std::memset(origin + std::size_t(row) * surface.pitch, 0,
                    std::size_t(view_width) * surface.bytes_per_pixel);
    return true;
}

void free_guarded_surface(guarded_surface &surface)
{
    if (surface.view)
        SDL_FreeSurface(surface.view);
    surface.view = nullptr;
    surface.buffer = {};
    surface.pattern = {};
}

long first_changed_guard(const guarded_surface &surface)
{
    const unsigned char *base = surface.buffer.data();
    const std::size_t pitch = std::size_t(surface.pitch);
    const std::size_t band = std::size_t(surface.margin) * pitch;       // rows above, below
    const std::size_t side = std::size_t(surface.margin) * surface.bytes_per_pixel;
    const std::size_t visible = std::size_t(view_width) * surface.bytes_per_pixel;
    // Above the view, then between the end of one visible row and the start of the next
    // (right guard of a row and left guard of the one below are adjacent), then below.
    const unsigned char *top = base;
    const unsigned char *bottom = base + band + std::size_t(view_height) * pitch;
    // Each stretch is compared against the all-guard pattern, which is as long as the
    // longest of them; the soak test does this after every frame.
    const auto untouched = [&surface](const unsigned char *bytes, std::size_t n) {
        return std::memcmp(bytes, surface.pattern.data(), n) == 0;
    };
    if (!untouched(top, band + side))
        return first_changed(base, top, band + side);
    for (int row = 0; row < view_height; ++row) {
        const unsigned char *gap = base + band + std::size_t(row) * pitch + side + visible;
        const std::size_t length = row + 1 < view_height ? 2 * side : side;
        if (!untouched(gap, length))
            return first_changed(base, gap, length);
    }
    if (!untouched(bottom, band))
        return first_changed(base, bottom, band);
    return -1;
}

std::string describe_offset(const guarded_surface &surface, long offset)
{
    const long row = offset / surface.pitch - surface.margin;
    const long column = (offset % surface.pitch) / surface.bytes_per_pixel - surface.margin;
    return "row " + std::to_string(row) + ", column " + std::to_string(column);
}

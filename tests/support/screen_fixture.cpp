/*
 * Gives each test a software display on SDL's dummy driver and the means to compare its pixels as
 * raw values. SetUp makes the display and hands it to render::set_target, the tests draw on
 * render::screen, and TearDown detaches it before SDL shuts down. The free functions do the same
 * pixel work for other surfaces.
 */
#include "support/screen_fixture.h"

#include "render/target.h"

#include <cstdlib>
#include <cstring>

void ScreenTest::SetUp()
{
    // SDL picks its driver during SDL_Init, so the variable must be set before it.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    render::set_target(SDL_SetVideoMode(render::screen_width, render::screen_height,
                                        render::screen_depth, SDL_SWSURFACE));
    ASSERT_NE(render::screen, nullptr) << SDL_GetError();
    ASSERT_EQ(render::screen->format->BytesPerPixel, 2);
    fill(0, 0, 0);
}

void ScreenTest::TearDown()
{
    // Hooks and target go first, because SDL_Quit frees the display surface that render::screen
    // points to.
    render::set_display_hooks(nullptr, nullptr);
    render::set_target(nullptr);
    SDL_Quit();
}

Uint32 ScreenTest::pixel(int x, int y) const
{
    return read_pixel(render::screen, x, y);
}

Uint32 ScreenTest::mapped(int r, int g, int b) const
{
    return SDL_MapRGB(render::screen->format, Uint8(r), Uint8(g), Uint8(b));
}

void ScreenTest::fill(int r, int g, int b)
{
    SDL_FillRect(render::screen, nullptr, mapped(r, g, b));
}

// SDL may return a different surface for the new mode, so the target is set again. On failure both
// the target and render::fullscreen keep their old values.
bool set_display_mode_again(int want_fullscreen)
{
    SDL_Surface *display = SDL_SetVideoMode(render::screen_width, render::screen_height,
                                            render::screen_depth,
                                            SDL_SWSURFACE | (want_fullscreen ? SDL_FULLSCREEN : 0));
    if (display == nullptr)
        return false;
    render::set_target(display);
    render::fullscreen = want_fullscreen;
    return true;
}

// 16 bits means 5-6-5 colour; 24 and 32 share one byte-wide mask for each channel. No surface gets
// an alpha mask.
SDL_Surface *make_surface(int bits_per_pixel)
{
    Uint32 rmask = 0, gmask = 0, bmask = 0;
    switch (bits_per_pixel) {
    case 16: rmask = 0xF800; gmask = 0x07E0; bmask = 0x001F; break;
    case 24:
    case 32: rmask = 0xFF0000; gmask = 0x00FF00; bmask = 0x0000FF; break;
    default: break;  // 8 bits: a palette surface
    }
    return SDL_CreateRGBSurface(SDL_SWSURFACE, render::screen_width,
                                render::screen_height, bits_per_pixel,
                                rmask, gmask, bmask, 0);
}

Uint32 read_pixel(SDL_Surface *surface, int x, int y)
{
    // Rows are stepped by pitch, which can exceed width times pixel size because of padding.
    const Uint8 *p = static_cast<const Uint8 *>(surface->pixels) + y * surface->pitch +
                     x * surface->format->BytesPerPixel;
    switch (surface->format->BytesPerPixel) {
    case 1: return *p;
    case 2: { Uint16 v; std::memcpy(&v, p, 2); return v; }
    // The first byte is the lowest: bytes 11 22 33 (hex) give 0x332211.
    case 3: return Uint32(p[0]) | Uint32(p[1]) << 8 | Uint32(p[2]) << 16;
    case 4: { Uint32 v; std::memcpy(&v, p, 4); return v; }
    default: return 0;
    }
}

std::vector<Uint32> pixels_of(SDL_Surface *surface)
{
    // Pixel (x, y) lands at index y * w + x, so (3, 2) on a 480-wide surface is entry 963.
    std::vector<Uint32> out;
    for (int py = 0; py < surface->h; ++py)
        for (int px = 0; px < surface->w; ++px)
            out.push_back(read_pixel(surface, px, py));
    return out;
}

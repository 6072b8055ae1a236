// Where the picture lies on a display of any size, how it is enlarged onto it, and how a
// point of the display maps back onto the picture (for the mouse on the title screen).
#include "platform/display.h"
#include "render/target.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

namespace {

using shardfield::place_picture;

TEST(PlacePicture, TheLargestWholeScaleCentred)
{
    struct Case {
        int w, h;
        int scale, x, y;
    };
    const Case cases[] = {
        {480, 272, 1, 0, 0},
        {960, 544, 2, 0, 0},
        {1280, 800, 2, 160, 128},    // full screen on 1280 x 800
        {1920, 1080, 3, 240, 132},   // and on 1920 x 1080: 1080 / 272 = 3.97
        {1280, 781, 2, 160, 118},    // a maximised window under a title bar
        {959, 1000, 1, 239, 364},    // one pixel short of twice the width
        {2000, 543, 1, 760, 135},    // one pixel short of twice the height
        {3840, 2160, 7, 240, 128},   // 3840 / 480 = 8, 2160 / 272 = 7.9
        {400, 200, 1, -40, -36},     // smaller than the picture: centred, cut
    };
    for (const Case &c : cases) {
        const render::picture_place_type p = place_picture(c.w, c.h);
        EXPECT_EQ(p.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(p.x, c.x) << c.w << "x" << c.h;
        EXPECT_EQ(p.y, c.y) << c.w << "x" << c.h;
    }
}

// A picture whose pixels are numbered (x + 480 y, kept in 16 bits), so that each display
// pixel tells which picture pixel it shows, and every 16-bit value is widened once at least.
SDL_Surface *numbered_picture()
{
    SDL_Surface *s = make_surface(16);
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            static_cast<Uint16 *>(s->pixels)[y * s->pitch / 2 + x] = Uint16(x + 480 * y);
    return s;
}

// 16 bits 5-6-5, 32 bits with red highest (widened by arithmetic), or 32 bits with blue
// highest (through SDL's table), as bits 16, 32 and -32 ask.
SDL_Surface *display_of(int w, int h, int bits)
{
    if (bits == -32)
        return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, 0x0000FF, 0x00FF00, 0xFF0000, 0);
    const bool wide = bits == 32;
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, bits, wide ? 0xFF0000 : 0xF800,
                                wide ? 0x00FF00 : 0x07E0, wide ? 0x0000FF : 0x001F, 0);
}

const Uint32 untouched = 0xABCD;

TEST(ScalePicture, EachPixelBecomesAScaleByScaleSquare)
{
    SDL_Surface *picture = numbered_picture();
    struct Case {
        int w, h;
        render::picture_place_type place;
        int bits;  // the display's
    };
    const Case cases[] = {
        {1280, 781, {2, 160, 118}, 16},
        {1500, 900, {3, 30, 42}, 16},
        {480, 272, {1, 0, 0}, 16},
        {400, 200, {1, -40, -36}, 16},  // cut on every side
        {700, 300, {2, -130, -122}, 16},
        {1280, 781, {2, 160, 118}, 32},
        {400, 200, {1, -40, -36}, 32},
        {1500, 900, {3, 30, 42}, 32},
        {480, 272, {1, 0, 0}, 32},
        {480, 272, {1, 0, 0}, -32},
        {1500, 900, {3, 30, 42}, -32},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " at " << c.bits << " bits");
        SDL_Surface *display = display_of(c.w, c.h, c.bits);
        // What each picture pixel becomes on this display: SDL's own conversion of it.
        SDL_Surface *shown = SDL_ConvertSurface(picture, display->format, SDL_SWSURFACE);
        ASSERT_NE(shown, nullptr);
        SDL_FillRect(display, nullptr, untouched);
        shardfield::scale_picture(picture, display, c.place);
        int wrong = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const int px = x - c.place.x;
                const int py = y - c.place.y;
                const bool inside = px >= 0 && py >= 0 && px < 480 * c.place.scale &&
                                    py < 272 * c.place.scale;
                const Uint32 want = inside ? read_pixel(shown, px / c.place.scale,
                                                        py / c.place.scale)
                                           : untouched;
                wrong += read_pixel(display, x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
        SDL_FreeSurface(shown);
        SDL_FreeSurface(display);
    }
    SDL_FreeSurface(picture);
}

// A display in a format of neither 16 nor 32 bits gets each pixel's colour through SDL's
// mapping, as near as the two formats allow (SDL 1.2s differ in how they widen 5 bits).
TEST(ScalePicture, ADisplayOfAnotherFormatGetsTheSameColours)
{
    SDL_Surface *picture = numbered_picture();
    SDL_Surface *display = SDL_CreateRGBSurface(SDL_SWSURFACE, 960, 544, 24, 0x0000FF,
                                                0x00FF00, 0xFF0000, 0);
    ASSERT_NE(display, nullptr);
    shardfield::scale_picture(picture, display, {2, 0, 0});
    int far = 0;
    for (int y = 0; y < 544; y += 3)
        for (int x = 0; x < 960; x += 5) {
            Uint8 r, g, b, r2, g2, b2;
            SDL_GetRGB(read_pixel(picture, x / 2, y / 2), picture->format, &r, &g, &b);
            SDL_GetRGB(read_pixel(display, x, y), display->format, &r2, &g2, &b2);
            far += std::abs(r - r2) > 7 || std::abs(g - g2) > 3 || std::abs(b - b2) > 7;
        }
    EXPECT_EQ(far, 0);
    SDL_FreeSurface(display);
    SDL_FreeSurface(picture);
}

TEST(ToPicture, APointOfTheDisplayIsThePictureUnderIt)
{
    struct Case {
        int x, y;
        int px, py;  // 65535: beside the picture
    };
    const Case cases[] = {
        {160, 118, 0, 0},     {161, 119, 0, 0},     {162, 118, 1, 0},
        {1119, 661, 479, 271}, {1120, 661, 65535, 65535}, {1119, 662, 65535, 65535},
        {159, 300, 65535, 65535}, {600, 117, 65535, 65535}, {0, 0, 65535, 65535},
        {640, 485, 240, 183},   // the START box on the title screen
    };
    render::picture_place = {2, 160, 118};
    for (const Case &c : cases) {
        int x = c.x;
        int y = c.y;
        render::to_picture(x, y);
        EXPECT_EQ(x, c.px) << c.x << "," << c.y;
        EXPECT_EQ(y, c.py) << c.x << "," << c.y;
    }
    render::picture_place = {};
    int x = 1000;
    int y = 2000;
    render::to_picture(x, y);  // where SDL reports the picture's own pixels
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000);
}

}  // namespace

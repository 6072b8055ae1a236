// Where the picture lies on a display of any size, how it is enlarged onto it (by whole
// numbers, and sharp), and how a point of the display maps back onto the picture (for the
// mouse on the title screen).
#include "platform/display.h"
#include "render/target.h"
#include "support/screen_fixture.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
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

TEST(PlaceSharpPicture, AsLargeAsFitsWithItsShapeFromTheWholeScaleAbove)
{
    struct Case {
        int w, h;
        render::picture_place_type place;  // w and h 0: the whole scale's place
    };
    const Case cases[] = {
        {1920, 1080, {4, 7, 0, 1905, 1080}},   // 1080 x 480 / 272 = 1905.9
        {1366, 768, {3, 5, 0, 1355, 768}},
        {1280, 781, {3, 0, 28, 1280, 725}},    // the width limits it: 1280 x 272 / 480 = 725.3
        {1920, 1050, {4, 34, 0, 1852, 1050}},  // a maximised window under a title bar
        {960, 544, {2, 0, 0, 0, 0}},           // a whole scale: the same picture as whole
        {1000, 544, {2, 20, 0, 0, 0}},
        {400, 200, {1, -40, -36, 0, 0}},       // smaller than the picture: as whole
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        const render::picture_place_type p = shardfield::place_sharp_picture(c.w, c.h);
        EXPECT_EQ(p.scale, c.place.scale);
        EXPECT_EQ(p.x, c.place.x);
        EXPECT_EQ(p.y, c.place.y);
        EXPECT_EQ(p.w, c.place.w);
        EXPECT_EQ(p.h, c.place.h);
    }
}

// The sharp picture against its definition, worked out here in doubles: the picture
// enlarged by the whole scale above, each pixel a square, and sampled at each display
// pixel's centre between the two nearest pixels across and down, as the colours SDL
// gives the picture's pixels on that display. The game mixes in eighths of a channel's
// 1/256 steps, rounding twice: within 2 of the definition on every channel.
TEST(ScalePicture, TheSharpPictureIsTheWholeScaleAboveSmoothedDown)
{
    SDL_Surface *picture = numbered_picture();
    for (const auto &[w, h] : {std::pair{1920, 1080}, std::pair{1366, 768}, std::pair{1280, 781},
                               std::pair{700, 300}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        const render::picture_place_type place = shardfield::place_sharp_picture(w, h);
        ASSERT_GT(place.w, 0);
        SDL_Surface *display = display_of(w, h, 32);
        SDL_Surface *shown = SDL_ConvertSurface(picture, display->format, SDL_SWSURFACE);
        ASSERT_NE(shown, nullptr);
        SDL_FillRect(display, nullptr, untouched);
        shardfield::scale_picture(picture, display, place);
        // Where display pixel d of n samples the picture (of `size` pixels) enlarged by
        // the scale: the two pixels and the second one's share.
        const auto sampled = [&](int d, int n, int size, int &a, int &b, double &share) {
            const int larger = size * place.scale;
            const double at = (d + 0.5) * larger / n - 0.5;
            const double k = std::floor(at);
            const int first = std::max(0, int(k)), second = std::min(larger - 1, int(k) + 1);
            a = first / place.scale;
            b = second / place.scale;
            share = a == b ? 0.0 : at - k;
        };
        const auto channel = [&](int x, int y, int shift) {
            return double((read_pixel(shown, x, y) >> shift) & 0xFF);
        };
        int far = 0, outside_touched = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int dx = x - place.x, dy = y - place.y;
                if (dx < 0 || dy < 0 || dx >= place.w || dy >= place.h) {
                    outside_touched += read_pixel(display, x, y) != untouched;
                    continue;
                }
                int x0, x1, y0, y1;
                double sx, sy;
                sampled(dx, place.w, 480, x0, x1, sx);
                sampled(dy, place.h, 272, y0, y1, sy);
                for (int shift : {0, 8, 16}) {
                    const double top = channel(x0, y0, shift) * (1 - sx) + channel(x1, y0, shift) * sx;
                    const double bottom = channel(x0, y1, shift) * (1 - sx) + channel(x1, y1, shift) * sx;
                    const double want = top * (1 - sy) + bottom * sy;
                    const double got = (read_pixel(display, x, y) >> shift) & 0xFF;
                    far += std::abs(got - want) > 2.0;
                }
            }
        EXPECT_EQ(far, 0);
        EXPECT_EQ(outside_touched, 0);
        SDL_FreeSurface(shown);
        SDL_FreeSurface(display);
    }
    SDL_FreeSurface(picture);
}

TEST(ToPicture, APointOfTheDisplayIsThePictureUnderIt)
{
    struct Case {
        render::picture_place_type place;
        int x, y;
        int px, py;  // 65535: beside the picture
    };
    const render::picture_place_type whole = {2, 160, 118};
    const render::picture_place_type sharp = {4, 7, 0, 1905, 1080};  // in proportion
    const Case cases[] = {
        {whole, 160, 118, 0, 0},     {whole, 161, 119, 0, 0},     {whole, 162, 118, 1, 0},
        {whole, 1119, 661, 479, 271}, {whole, 1120, 661, 65535, 65535},
        {whole, 1119, 662, 65535, 65535}, {whole, 159, 300, 65535, 65535},
        {whole, 600, 117, 65535, 65535}, {whole, 0, 0, 65535, 65535},
        {whole, 640, 485, 240, 183},   // the START box on the title screen
        {sharp, 7, 0, 0, 0},          {sharp, 10, 3, 0, 0},         {sharp, 11, 4, 1, 1},
        {sharp, 1911, 1079, 479, 271}, {sharp, 1912, 500, 65535, 65535},
        {sharp, 6, 500, 65535, 65535}, {sharp, 963, 736, 240, 185},  // START
    };
    for (const Case &c : cases) {
        render::picture_place = c.place;
        int x = c.x;
        int y = c.y;
        render::to_picture(x, y);
        EXPECT_EQ(x, c.px) << c.x << "," << c.y << " at scale " << c.place.scale;
        EXPECT_EQ(y, c.py) << c.x << "," << c.y << " at scale " << c.place.scale;
    }
    render::picture_place = {};
    int x = 1000;
    int y = 2000;
    render::to_picture(x, y);  // where SDL reports the picture's own pixels
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 2000);
}

}  // namespace

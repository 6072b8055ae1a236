#include "render/line.h"

#include "render_support.h"

#include <climits>
#include <cstring>
#include <vector>

using render::color_type;
using render::mkcolor;

namespace {

struct mkcolor_case {
    int r, g, b;
    int want_r, want_g, want_b;
};

TEST(Mkcolor, LimitsEachChannelTo255)
{
    const mkcolor_case cases[] = {
        {255, 256, 320, 255, 255, 255},
        {0, 128, 255, 0, 128, 255},
        {1000, 0, 384, 255, 0, 255},
    };
    for (const auto &c : cases) {
        const color_type got = mkcolor(c.r, c.g, c.b);
        EXPECT_EQ(got.r, c.want_r) << c.r;
        EXPECT_EQ(got.g, c.want_g) << c.g;
        EXPECT_EQ(got.b, c.want_b) << c.b;
    }
}

struct encode_case {
    float x, y;
    int want;
};

TEST(Encode, SetsOneBitPerSideWithExclusiveFarBounds)
{
    const encode_case cases[] = {
        {0.0f, 0.0f, 0},      {479.5f, 271.5f, 0}, {-0.5f, 10.0f, 1}, {480.0f, 10.0f, 2},
        {10.0f, -0.1f, 4},    {10.0f, 272.0f, 8},  {-1.0f, -1.0f, 5}, {480.0f, 272.0f, 10},
        {-5.0f, 300.0f, 9},   {900.0f, -3.0f, 6},
    };
    for (const auto &c : cases)
        EXPECT_EQ(render::encode(c.x, c.y), c.want) << c.x << "," << c.y;
}

struct clip_case {
    int in[4];
    int result;
    int out[4];  // the values left in the four ints
};

TEST(Clip, CutsToTheScreenAndKeepsTheEndsInOrder)
{
    const clip_case cases[] = {
        {{10, 20, 30, 40}, 1, {10, 20, 30, 40}},
        // Touches the screen at a corner only.
        {{-10, -10, 1, 0}, 1, {1, 0, 1, 0}},
        // Moved onto the last column; the end that came first stays first.
        {{470, 100, 490, 100}, 1, {470, 100, 479, 100}},
        {{490, 100, 470, 100}, 1, {479, 100, 470, 100}},
        {{-10, 100, 10, 100}, 1, {0, 100, 10, 100}},
        {{200, -50, 200, 400}, 1, {200, 0, 200, 271}},
        // Nothing visible: the caller's values are left alone.
        {{-20, 50, -5, 60}, 0, {-20, 50, -5, 60}},
        {{470, -12, 490, 8}, 0, {470, -12, 490, 8}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MIN}, 0, {INT_MIN, INT_MIN, INT_MAX, INT_MIN}},
    };
    for (const auto &c : cases) {
        int v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
        EXPECT_EQ(render::clip(v[0], v[1], v[2], v[3]), c.result) << c.in[0] << "," << c.in[1];
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], c.out[i]) << "value " << i << " of " << c.in[0] << "," << c.in[1];
    }
}

class LineTest : public RenderTest {
protected:
    Uint32 rgb(int r, int g, int b) const { return mapped(r, g, b); }
};

TEST_F(LineTest, HorizontalLineStopsBeforeTheSecondEnd)
{
    render::draw_line(10, 20, mkcolor(0, 0, 0), 13, 20, mkcolor(30, 60, 90));
    const picture want = {
        {{10, 20}, rgb(0, 0, 0)},  {{11, 20}, rgb(10, 20, 30)}, {{12, 20}, rgb(20, 40, 60)},
        {{11, 21}, black()},       {{12, 21}, black()},         {{13, 21}, black()},
    };
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, VerticalLineIncludesBothEnds)
{
    render::draw_line(5, 10, mkcolor(0, 0, 0), 5, 12, mkcolor(20, 40, 60));
    const picture want = {
        {{5, 10}, rgb(0, 0, 0)}, {{5, 11}, rgb(10, 20, 30)}, {{5, 12}, rgb(20, 40, 60)},
        {{6, 11}, black()},      {{6, 12}, black()},         {{6, 13}, black()},
    };
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, VerticalColumnKeepsEachColourWithItsRowWhenGivenUpwards)
{
    render::drawvertline(5, 12, mkcolor(20, 40, 60), 10, mkcolor(0, 0, 0));
    const picture want = {
        {{5, 10}, rgb(0, 0, 0)}, {{5, 11}, rgb(10, 20, 30)}, {{5, 12}, rgb(20, 40, 60)},
        {{6, 11}, black()},      {{6, 12}, black()},         {{6, 13}, black()},
    };
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, PointIsOnePixelInTheFirstColour)
{
    render::draw_line(7, 7, mkcolor(200, 100, 50), 7, 7, mkcolor(0, 255, 0));
    const picture want = {{{7, 7}, rgb(200, 100, 50)}, {{8, 8}, black()}};
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, DiagonalIsAStaircase)
{
    render::draw_line(0, 0, mkcolor(0, 0, 0), 2, 2, mkcolor(100, 100, 100));
    const picture want = {
        {{0, 0}, rgb(0, 0, 0)},       {{0, 1}, rgb(50, 50, 50)}, {{1, 1}, rgb(50, 50, 50)},
        {{1, 2}, rgb(100, 100, 100)}, {{2, 2}, black()},         {{2, 3}, black()},
    };
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, ReversedDiagonalHasItsFirstColumnCoveredByShadows)
{
    render::draw_line(2, 2, mkcolor(0, 0, 0), 0, 0, mkcolor(100, 100, 100));
    const picture want = {
        {{1, 0}, rgb(100, 100, 100)}, {{1, 1}, rgb(50, 50, 50)},
        {{2, 1}, black()}, {{2, 2}, black()}, {{3, 2}, black()}, {{3, 3}, black()},
    };
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, SteepLineIsOneLongGradedColumn)
{
    render::draw_line(0, 0, mkcolor(0, 0, 0), 1, 10, mkcolor(100, 0, 0));
    picture want;
    for (int y = 0; y <= 10; ++y) {
        want[{0, y}] = rgb(10 * y, 0, 0);
        want[{1, y + 1}] = black();
    }
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, CornerTouchShowsOnePixelAndItsCopyAtTheBottom)
{
    const color_type c1 = mkcolor(200, 0, 0);
    render::draw_line(-10, -10, c1, 1, 0, mkcolor(0, 200, 0));
    const picture want = {{{1, 0}, rgb(200, 0, 0)}, {{2, 1}, black()},
                          {{0, 271}, rgb(200, 0, 0)}};
    EXPECT_EQ(differences(want), "");
}

// Copies one picture of the screen so that two ways of drawing can be compared.
std::vector<Uint8> grab()
{
    SDL_Surface *s = render::screen;
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
    return std::vector<Uint8>(p, p + s->pitch * s->h);
}

TEST_F(LineTest, LineLeftOfTheScreenShowsOnlyItsCopy)
{
    const color_type c1 = mkcolor(0, 255, 0), c2 = mkcolor(0, 0, 255);
    render::draw_line(-20, 50, c1, -5, 60, c2);
    const std::vector<Uint8> wrapped = grab();
    fill(255, 255, 255);
    render::sdl_drawline(460, 50, c1, 475, 60, c2);
    EXPECT_NE(grab(), std::vector<Uint8>(wrapped.size(), 0xff)) << "the copy draws something";
    EXPECT_EQ(wrapped, grab());
}

TEST_F(LineTest, WrapAcrossTheRightEdgeRestartsTheGradient)
{
    render::draw_line(470, 100, mkcolor(0, 0, 0), 490, 100, mkcolor(200, 0, 0));
    picture want;
    // The line itself, clipped to 470..479: nine columns, 200/9 more red per column.
    for (int i = 0; i < 9; ++i) {
        want[{470 + i, 100}] = rgb(200 * i / 9, 0, 0);
        want[{471 + i, 101}] = black();
    }
    // The copy shifted left, clipped to 0..10: ten columns, 20 more red per column.
    for (int i = 0; i < 10; ++i) {
        want[{i, 100}] = rgb(20 * i, 0, 0);
        want[{i + 1, 101}] = black();
    }
    EXPECT_EQ(want.count({479, 100}), 0u);
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, WrapAcrossACornerLeavesTheOppositeCornerEmpty)
{
    const color_type c = mkcolor(255, 255, 0);
    render::draw_line(470, 260, c, 490, 280, c);
    picture want;
    // The line itself, clipped at (479, 269): two rows per column, each column covering
    // the shadows of the one before; the last column's shadows stay.
    for (int x = 470; x <= 478; ++x) {
        want[{x, x - 210}] = rgb(255, 255, 0);
        want[{x, x - 209}] = rgb(255, 255, 0);
    }
    want[{479, 269}] = black();
    want[{479, 270}] = black();
    // The copy shifted left, clipped to (0, 270)-(1, 271): one column of two rows.
    want[{0, 270}] = rgb(255, 255, 0);
    want[{0, 271}] = rgb(255, 255, 0);
    want[{1, 271}] = black();
    EXPECT_EQ(differences(want), "");
}

TEST_F(LineTest, ThickLineCoversTheShadowsOfItsFirstLine)
{
    const color_type c = mkcolor(0, 255, 255);
    render::draw_thick_line(0, 0, c, 10, 0, c);
    picture want;
    for (int x = 0; x <= 9; ++x) {
        want[{x, 0}] = rgb(0, 255, 255);
        want[{x + 1, 1}] = rgb(0, 255, 255);
        want[{x + 2, 2}] = black();
    }
    EXPECT_EQ(differences(want), "");
}

// The second line of a thick line ending at INT_MAX ends one past the int range; it is
// still the same horizontal line, one row down, not one folded back to INT_MIN. Both lines
// also have a copy shifted left by 480, which reaches column 0.
TEST_F(LineTest, ThickLineAtTheIntLimitShiftsWithoutWrapping)
{
    const color_type c = mkcolor(0, 255, 255);
    render::draw_thick_line(0, 0, c, INT_MAX, 0, c);
    picture want;
    for (int x = 0; x <= 478; ++x)
        want[{x, 0}] = rgb(0, 255, 255);
    for (int x = 0; x <= 478; ++x)
        want[{x, 1}] = rgb(0, 255, 255);
    want[{479, 1}] = black();
    for (int x = 1; x <= 479; ++x)
        want[{x, 2}] = black();
    EXPECT_EQ(differences(want), "");
}

// A column from INT_MIN to INT_MAX: its colour advances by 255 / 2^32 per row, so the
// accumulator climbs from 0 to exactly 1.0, where the increment drops below half a unit
// of the last place and it stays. A walk that jumped over the rows above the screen in
// one multiplication would show about 127 instead.
TEST_F(LineTest, ColumnFromIntMinWalksTheRowsAboveTheScreenExactly)
{
    SDL_Surface *display = render::screen;
    SDL_Surface *deep = make_surface(32);
    ASSERT_NE(deep, nullptr);
    render::set_target(deep);
    const Uint32 bg = SDL_MapRGB(deep->format, 255, 255, 255);
    SDL_FillRect(deep, nullptr, bg);
    render::drawvertline(5, INT_MIN, mkcolor(0, 0, 0), INT_MAX, mkcolor(255, 255, 255));
    picture want;
    for (int y = 0; y < 272; ++y) {
        want[{5, y}] = SDL_MapRGB(deep->format, 1, 1, 1);
        want[{6, y}] = SDL_MapRGB(deep->format, 0, 0, 0);
    }
    EXPECT_EQ(screen_differences(deep, want, bg), "");
    render::set_target(display);
    SDL_FreeSurface(deep);
}

TEST_F(LineTest, ColumnAtTheIntLimitsDrawsNothing)
{
    render::drawvertline(INT_MAX, INT_MIN, mkcolor(1, 2, 3), INT_MAX, mkcolor(4, 5, 6));
    render::drawvertline(INT_MIN, 0, mkcolor(1, 2, 3), 271, mkcolor(4, 5, 6));
    EXPECT_EQ(differences({}), "");
}

TEST_F(LineTest, NoScreenMeansNothingIsDrawn)
{
    SDL_Surface *display = render::screen;
    render::set_target(nullptr);
    render::draw_line(0, 0, mkcolor(1, 2, 3), 100, 100, mkcolor(4, 5, 6));
    render::drawvertline(3, 0, mkcolor(1, 2, 3), 100, mkcolor(4, 5, 6));
    render::set_target(display);
    EXPECT_EQ(differences({}), "");
}

struct depth_case {
    int bits;
    Uint32 stored;  // what 0x89abcdef leaves in the pixel
};

TEST_F(LineTest, PutpixelStoresTheLowBytesOfEachPixelSize)
{
    const depth_case cases[] = {
        {8, 0xef}, {16, 0xcdef}, {24, 0xabcdef}, {32, 0x89abcdef}};
    for (const auto &c : cases) {
        SDL_Surface *s = make_surface(c.bits);
        ASSERT_NE(s, nullptr);
        std::memset(s->pixels, 0, size_t(s->pitch) * s->h);
        render::putpixel(s, 3, 2, 0x89abcdef);
        EXPECT_EQ(read_pixel(s, 3, 2), c.stored) << c.bits;
        if (c.bits == 24) {
            const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + 2 * s->pitch + 9;
            EXPECT_EQ(p[0], 0xef);  // lowest byte first
            EXPECT_EQ(p[2], 0xab);
        }
        // Off the 480 x 272 area nothing is stored, not even in the next row's memory.
        render::putpixel(s, 480, 0, 0x89abcdef);
        render::putpixel(s, -1, 1, 0x89abcdef);
        render::putpixel(s, 0, 272, 0x89abcdef);
        render::putpixel(s, 0, -1, 0x89abcdef);
        EXPECT_EQ(read_pixel(s, 0, 1), 0u) << c.bits;
        EXPECT_EQ(read_pixel(s, 479, 0), 0u) << c.bits;
        SDL_FreeSurface(s);
    }
}

}  // namespace

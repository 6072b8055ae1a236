// The line drawer maps colours itself and writes whole columns at once. This keeps a plain
// version of the same walk, pixel by pixel through SDL_MapRGB and putpixel, and checks
// that both leave the same bytes on surfaces of every pixel size.
#include "render/line.h"

#include "support/screen_fixture.h"

#include "render/target.h"

#include <cstring>
#include <random>
#include <utility>
#include <vector>

using render::color_type;

namespace {

// --- The plain version -------------------------------------------------------------

void plain_column(SDL_Surface *s, int x, int y1, color_type c1, int y2, color_type c2)
{
    if (y2 < y1) {
        std::swap(y1, y2);
        std::swap(c1, c2);
    }
    float r = c1.r, g = c1.g, b = c1.b;
    float dr = 0, dg = 0, db = 0;
    if (y2 != y1) {
        dr = float(int(c2.r) - int(c1.r)) / float(y2 - y1);
        dg = float(int(c2.g) - int(c1.g)) / float(y2 - y1);
        db = float(int(c2.b) - int(c1.b)) / float(y2 - y1);
    }
    for (int y = y1; y <= y2; ++y) {
        render::putpixel(s, x + 1, y + 1, SDL_MapRGB(s->format, 0, 0, 0));
        render::putpixel(s, x, y, SDL_MapRGB(s->format, Uint8(int(r)), Uint8(int(g)), Uint8(int(b))));
        r += dr;
        g += dg;
        b += db;
    }
}

void plain_copy(SDL_Surface *s, int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    if (!render::clip(x1, y1, x2, y2))
        return;
    if (x1 == x2) {
        plain_column(s, x1, y1, c1, y2, c2);
        return;
    }
    const float m = float(y2 - y1) / float(x2 - x1);
    const float k = float(y1) - float(x1) * m;
    const int step = x2 > x1 ? 1 : -1;
    const float n = float(x2 > x1 ? x2 - x1 : x1 - x2);
    const float dr = float(int(c2.r) - int(c1.r)) / n;
    const float dg = float(int(c2.g) - int(c1.g)) / n;
    const float db = float(int(c2.b) - int(c1.b)) / n;
    float r = c1.r, g = c1.g, b = c1.b;
    for (int x = x1; x != x2; x += step) {
        const int ya = int(float(x) * m + k);
        const int yb = int(float(x + step) * m + k);
        const color_type a = render::mkcolor(int(r), int(g), int(b));
        r += dr;
        g += dg;
        b += db;
        const color_type e = render::mkcolor(int(r), int(g), int(b));
        plain_column(s, x, ya, a, yb, e);
    }
}

void plain_line(SDL_Surface *s, int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    plain_copy(s, x1, y1, c1, x2, y2, c2);
    if (x1 < 0 || x2 < 0)
        plain_copy(s, x1 + 480, y1, c1, x2 + 480, y2, c2);
    else if (x1 > 479 || x2 > 479)
        plain_copy(s, x1 - 480, y1, c1, x2 - 480, y2, c2);
    if (y1 < 0 || y2 < 0)
        plain_copy(s, x1, y1 + 272, c1, x2, y2 + 272, c2);
    else if (y1 > 271 || y2 > 271)
        plain_copy(s, x1, y1 - 272, c1, x2, y2 - 272, c2);
}

// --- The comparison ----------------------------------------------------------------

struct format_case {
    const char *name;
    int bits;
    Uint32 rmask, gmask, bmask, amask;
};

const format_case formats[] = {
    {"8-bit palette", 8, 0, 0, 0, 0},
    {"16-bit 565", 16, 0xF800, 0x07E0, 0x001F, 0},
    {"15-bit 555", 16, 0x7C00, 0x03E0, 0x001F, 0},
    {"24-bit RGB", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {"24-bit BGR", 24, 0x0000FF, 0x00FF00, 0xFF0000, 0},
    {"32-bit RGB", 32, 0xFF0000, 0x00FF00, 0x0000FF, 0},
    {"32-bit ABGR", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
};

SDL_Surface *surface_for(const format_case &f)
{
    SDL_Surface *s = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, f.bits, f.rmask, f.gmask,
                                          f.bmask, f.amask);
    if (s && f.bits == 8) {
        // A 3-3-2 colour cube, so that the palette lookups tell colours apart.
        SDL_Color cube[256];
        for (int i = 0; i < 256; ++i)
            cube[i] = SDL_Color{Uint8((i >> 5) * 255 / 7), Uint8((i >> 2 & 7) * 255 / 7),
                                Uint8((i & 3) * 255 / 3), 0};
        SDL_SetColors(s, cube, 0, 256);
    }
    return s;
}

bool same_pixels(SDL_Surface *a, SDL_Surface *b)
{
    const size_t row = size_t(480) * a->format->BytesPerPixel;
    for (int y = 0; y < 272; ++y)
        if (std::memcmp(static_cast<Uint8 *>(a->pixels) + y * a->pitch,
                        static_cast<Uint8 *>(b->pixels) + y * b->pitch, row) != 0)
            return false;
    return true;
}

int near_screen(std::mt19937 &gen, int extent)
{
    const int kind = std::uniform_int_distribution<int>(0, 9)(gen);
    if (kind < 5)
        return std::uniform_int_distribution<int>(-20, extent + 20)(gen);
    if (kind < 9)
        return std::uniform_int_distribution<int>(-700, extent + 700)(gen);
    return std::uniform_int_distribution<int>(-200000, 200000)(gen);
}

color_type any_colour(std::mt19937 &gen)
{
    std::uniform_int_distribution<int> channel(0, 255);
    const int r = channel(gen);
    const int g = channel(gen);
    const int b = channel(gen);
    return render::mkcolor(r, g, b);
}

class LineReferenceTest : public ScreenTest {
protected:
    void TearDown() override
    {
        render::set_target(display);
        for (auto &p : pairs) {
            SDL_FreeSurface(p.first);
            SDL_FreeSurface(p.second);
        }
        ScreenTest::TearDown();
    }
    void make_pairs()
    {
        render::forget_screen_format();
        display = render::screen;
        for (const auto &f : formats) {
            SDL_Surface *drawn = surface_for(f);
            SDL_Surface *plain = surface_for(f);
            ASSERT_TRUE(drawn && plain) << f.name << ": " << SDL_GetError();
            ASSERT_EQ(drawn->format->BytesPerPixel, f.bits / 8) << f.name;
            std::memset(drawn->pixels, 0x33, size_t(drawn->pitch) * drawn->h);
            std::memset(plain->pixels, 0x33, size_t(plain->pitch) * plain->h);
            pairs.emplace_back(drawn, plain);
        }
    }
    SDL_Surface *display = nullptr;
    std::vector<std::pair<SDL_Surface *, SDL_Surface *>> pairs;
};

// Batches of random lines go to each format in turn, so the remembered format changes
// between batches as well.
TEST_F(LineReferenceTest, LinesMatchThePlainPixelByPixelWalk)
{
    make_pairs();
    std::mt19937 gen(4242);
    for (int batch = 0; batch < 12; ++batch)
        for (size_t i = 0; i < pairs.size(); ++i) {
            std::vector<int> line;
            for (int n = 0; n < 150; ++n) {
                const int x1 = near_screen(gen, 480);
                const int y1 = near_screen(gen, 272);
                const int x2 = near_screen(gen, 480);
                const int y2 = near_screen(gen, 272);
                const color_type c1 = any_colour(gen);
                const color_type c2 = any_colour(gen);
                render::set_target(pairs[i].first);
                render::draw_line(x1, y1, c1, x2, y2, c2);
                plain_line(pairs[i].second, x1, y1, c1, x2, y2, c2);
                if (n == 0)
                    line = {x1, y1, x2, y2};
            }
            ASSERT_TRUE(same_pixels(pairs[i].first, pairs[i].second))
                << formats[i].name << ", batch " << batch << " starting with " << line[0]
                << "," << line[1] << " to " << line[2] << "," << line[3];
        }
    // The comparison saw real drawing, not two untouched surfaces.
    std::vector<Uint8> untouched(size_t(pairs[1].first->pitch) * 272, 0x33);
    EXPECT_NE(std::memcmp(pairs[1].first->pixels, untouched.data(), untouched.size()), 0);
}

// The paths a random line seldom takes: one colour at both ends, ends on the last row or
// column (shadows that fall off the screen), lines of one or two rows per column along
// the edges, and steep lines ending there, in both directions.
TEST_F(LineReferenceTest, OneColourAndEdgeLinesMatchThePlainWalk)
{
    make_pairs();
    std::mt19937 gen(777);
    auto near_edge = [&gen](int extent) {
        const int kind = std::uniform_int_distribution<int>(0, 3)(gen);
        if (kind == 0)
            return std::uniform_int_distribution<int>(extent - 3, extent + 2)(gen);
        if (kind == 1)
            return std::uniform_int_distribution<int>(-2, 2)(gen);
        return std::uniform_int_distribution<int>(-30, extent + 30)(gen);
    };
    for (size_t i = 0; i < pairs.size(); ++i) {
        render::set_target(pairs[i].first);
        for (int n = 0; n < 800; ++n) {
            const int x1 = near_edge(480);
            const int y1 = near_edge(272);
            // Mostly lines at most one row per column; some steep ones too.
            const int spread = n % 4 == 0 ? 300 : 40;
            const int x2 = x1 + std::uniform_int_distribution<int>(-spread, spread)(gen);
            const int y2 = n % 4 == 0 ? near_edge(272) : y1 + std::uniform_int_distribution<int>(-2, 2)(gen);
            const color_type c1 = any_colour(gen);
            const color_type c2 = n % 2 ? c1 : any_colour(gen);
            render::draw_line(x1, y1, c1, x2, y2, c2);
            plain_line(pairs[i].second, x1, y1, c1, x2, y2, c2);
        }
        EXPECT_TRUE(same_pixels(pairs[i].first, pairs[i].second)) << formats[i].name;
    }
}

TEST_F(LineReferenceTest, ColumnsMatchThePlainWalk)
{
    make_pairs();
    std::mt19937 gen(99);
    for (size_t i = 0; i < pairs.size(); ++i) {
        render::set_target(pairs[i].first);
        for (int n = 0; n < 600; ++n) {
            const int x = std::uniform_int_distribution<int>(-3, 482)(gen);
            const int y1 = std::uniform_int_distribution<int>(-300, 600)(gen);
            const int y2 = std::uniform_int_distribution<int>(-300, 600)(gen);
            const color_type c1 = any_colour(gen);
            const color_type c2 = any_colour(gen);
            render::drawvertline(x, y1, c1, y2, c2);
            plain_column(pairs[i].second, x, y1, c1, y2, c2);
        }
        EXPECT_TRUE(same_pixels(pairs[i].first, pairs[i].second)) << formats[i].name;
    }
}

}  // namespace

// Lines along one row (written row by row), and lines whose rows all keep their shadows on
// the screen (walked without edge tests) next to ones that reach row 271 or column 479 at
// one end only, graded and one-coloured, in both directions.
TEST_F(LineReferenceTest, RowLinesAndInnerLinesMatchThePlainWalk)
{
    make_pairs();
    std::mt19937 gen(31337);
    auto pick = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    for (size_t i = 0; i < pairs.size(); ++i) {
        render::set_target(pairs[i].first);
        for (int n = 0; n < 900; ++n) {
            const int kind = n % 3;
            int x1 = pick(-40, 519), y1 = pick(-3, 274);
            int x2 = pick(-40, 519), y2 = y1;
            if (kind == 1) {
                // Inside rows 0..270 and columns 0..478, any slope.
                x1 = pick(0, 478);
                x2 = pick(0, 478);
                y1 = pick(0, 270);
                y2 = pick(0, 270);
            } else if (kind == 2) {
                // One end on the last row or column or just inside it.
                x1 = pick(0, 479);
                y1 = pick(0, 271);
                x2 = pick(476, 479);
                y2 = pick(268, 271);
                if (n % 2)
                    std::swap(x1, x2), std::swap(y1, y2);
            }
            const color_type c1 = any_colour(gen);
            const color_type c2 = n % 4 == 0 ? c1 : any_colour(gen);
            render::draw_line(x1, y1, c1, x2, y2, c2);
            plain_line(pairs[i].second, x1, y1, c1, x2, y2, c2);
        }
        EXPECT_TRUE(same_pixels(pairs[i].first, pairs[i].second)) << formats[i].name;
    }
}

// Inner lines of every length from 1 to 13 columns (the rows are worked out several
// columns at a time, the rest one by one), shallow and steep, in both directions, each
// alone on a fresh surface so that no later line covers a wrong pixel; and the same
// lengths crossing the left, right, top and bottom edges.
TEST_F(LineReferenceTest, EachShortLengthMatchesThePlainWalkAlone)
{
    make_pairs();
    const int starts[][2] = {{100, 100}, {3, 5}, {470, 260}, {-6, 50}, {474, 80}, {200, -3},
                             {300, 268}};
    for (size_t i = 0; i < pairs.size(); ++i) {
        render::set_target(pairs[i].first);
        for (const auto &st : starts)
            for (int len = 1; len <= 13; ++len)
                for (const int rise : {0, 1, 3, len, 3 * len + 2})
                    for (const int dir : {1, -1}) {
                        for (SDL_Surface *s : {pairs[i].first, pairs[i].second})
                            std::memset(s->pixels, 0x33, size_t(s->pitch) * 272);
                        const int x1 = st[0], y1 = st[1];
                        const int x2 = x1 + dir * len, y2 = y1 + (dir > 0 ? rise : -rise);
                        const color_type c1 = render::mkcolor(250, 3 * len, 17);
                        const color_type c2 = render::mkcolor(5, 200, 9 * len);
                        render::draw_line(x1, y1, c1, x2, y2, c2);
                        plain_line(pairs[i].second, x1, y1, c1, x2, y2, c2);
                        ASSERT_TRUE(same_pixels(pairs[i].first, pairs[i].second))
                            << formats[i].name << ": " << x1 << "," << y1 << " to " << x2
                            << "," << y2;
                    }
    }
}

// Lines graded from one grey to another (every asteroid edge) take their own walk on a
// direct format, one channel deciding the pixel; near-greys (one channel off by one) and
// one-grey lines next to them.
TEST_F(LineReferenceTest, GreyLinesMatchThePlainWalk)
{
    make_pairs();
    std::mt19937 gen(2468);
    auto pick = [&gen](int low, int high) { return std::uniform_int_distribution<int>(low, high)(gen); };
    for (size_t i = 0; i < pairs.size(); ++i) {
        render::set_target(pairs[i].first);
        for (int n = 0; n < 1500; ++n) {
            const int x1 = near_screen(gen, 480), y1 = near_screen(gen, 272);
            const int x2 = n % 3 ? x1 + pick(-60, 60) : near_screen(gen, 480);
            const int y2 = n % 3 ? y1 + pick(-60, 60) : near_screen(gen, 272);
            const int v1 = pick(0, 255), v2 = n % 5 == 0 ? v1 : pick(0, 255);
            const int off = n % 7 == 0 ? 1 : 0;
            const color_type c1 = render::mkcolor(v1, v1, v1);
            const color_type c2 = render::mkcolor(v2, v2 + off > 255 ? v2 - off : v2 + off, v2);
            render::draw_line(x1, y1, c1, x2, y2, c2);
            plain_line(pairs[i].second, x1, y1, c1, x2, y2, c2);
        }
        EXPECT_TRUE(same_pixels(pairs[i].first, pairs[i].second)) << formats[i].name;
    }
}

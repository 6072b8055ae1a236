// Lines with ends anywhere in the int range, drawn into a 480 x 272 view of a larger
// surface: nothing outside the view may change, and every call must come back.
#include "render/font.h"
#include "render/line.h"
#include "render/polar.h"

#include "support/screen_fixture.h"

#include "render/target.h"

#include <climits>
#include <cstring>
#include <random>

namespace {

constexpr int guard = 8;                      // untouchable pixels on every side
constexpr Uint8 guard_byte = 0x5a;            // what the guard area holds
constexpr int big_w = 480 + 2 * guard + 3;    // a few more on the right: pitch > width
constexpr int big_h = 272 + 2 * guard;

// A coordinate from one of several ranges: the int limits themselves, values next to
// them, the screen's neighbourhood, or anything at all.
int coordinate(std::mt19937 &gen)
{
    const int kind = std::uniform_int_distribution<int>(0, 5)(gen);
    switch (kind) {
    case 0: return std::uniform_int_distribution<int>(0, 1)(gen) ? INT_MAX : INT_MIN;
    case 1: return INT_MAX - std::uniform_int_distribution<int>(0, 600)(gen);
    case 2: return INT_MIN + std::uniform_int_distribution<int>(0, 600)(gen);
    case 3: return std::uniform_int_distribution<int>(-700, 1200)(gen);
    case 4: return std::uniform_int_distribution<int>(-100000, 100000)(gen);
    default: return std::uniform_int_distribution<int>(INT_MIN, INT_MAX)(gen);
    }
}

render::color_type colour(std::mt19937 &gen)
{
    std::uniform_int_distribution<int> channel(0, 255);
    const int r = channel(gen);
    const int g = channel(gen);
    const int b = channel(gen);
    return render::mkcolor(r, g, b);
}

class LineBoundsTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        display = render::screen;
        for (int bits : {8, 16, 24, 32}) {
            SDL_Surface *big = SDL_CreateRGBSurface(SDL_SWSURFACE, big_w, big_h, bits, 0, 0, 0, 0);
            ASSERT_NE(big, nullptr) << SDL_GetError();
            std::memset(big->pixels, guard_byte, size_t(big->pitch) * big->h);
            const int bpp = big->format->BytesPerPixel;
            Uint8 *origin = static_cast<Uint8 *>(big->pixels) + guard * big->pitch + guard * bpp;
            SDL_Surface *view = SDL_CreateRGBSurfaceFrom(
                origin, 480, 272, bits, big->pitch, big->format->Rmask, big->format->Gmask,
                big->format->Bmask, big->format->Amask);
            ASSERT_NE(view, nullptr) << SDL_GetError();
            bigs.push_back(big);
            views.push_back(view);
        }
    }
    void TearDown() override
    {
        render::set_target(display);
        for (SDL_Surface *s : views)
            SDL_FreeSurface(s);
        for (SDL_Surface *s : bigs)
            SDL_FreeSurface(s);
        ScreenTest::TearDown();
    }

    // Number of bytes outside the view that no longer hold the guard value.
    static int guard_damage(SDL_Surface *big)
    {
        const int bpp = big->format->BytesPerPixel;
        const Uint8 *p = static_cast<const Uint8 *>(big->pixels);
        int damaged = 0;
        for (int y = 0; y < big_h; ++y)
            for (int x = 0; x < big->pitch; ++x) {
                const bool inside = y >= guard && y < guard + 272 && x >= guard * bpp &&
                                    x < (guard + 480) * bpp;
                if (!inside && p[y * big->pitch + x] != guard_byte)
                    ++damaged;
            }
        return damaged;
    }

    SDL_Surface *display = nullptr;
    std::vector<SDL_Surface *> bigs, views;
};

TEST_F(LineBoundsTest, LinesAnywhereNeverWriteOutsideTheScreen)
{
    std::mt19937 gen(20240611);
    for (size_t i = 0; i < views.size(); ++i) {
        render::set_target(views[i]);
        for (int n = 0; n < 4000; ++n) {
            const int x1 = coordinate(gen);
            const int y1 = coordinate(gen);
            const int x2 = coordinate(gen);
            const int y2 = coordinate(gen);
            const render::color_type c1 = colour(gen);
            const render::color_type c2 = colour(gen);
            if (n % 2)
                render::draw_thick_line(x1, y1, c1, x2, y2, c2);
            else
                render::draw_line(x1, y1, c1, x2, y2, c2);
        }
        EXPECT_EQ(guard_damage(bigs[i]), 0) << bigs[i]->format->BitsPerPixel << " bits";
        // The lines that cross the screen did draw into it.
        const Uint8 *inside = static_cast<const Uint8 *>(views[i]->pixels);
        int changed = 0;
        for (int x = 0; x < 480; ++x)
            changed += inside[136 * views[i]->pitch + x] != guard_byte;
        EXPECT_GT(changed, 0);
    }
}

TEST_F(LineBoundsTest, ColumnsShapesAndTextAnywhereNeverWriteOutsideTheScreen)
{
    std::mt19937 gen(77);
    render::set_target(views[1]);
    for (int n = 0; n < 300; ++n) {
        const int x = coordinate(gen);
        const int y1 = coordinate(gen);
        const int y2 = coordinate(gen);
        const int r = coordinate(gen);
        const int a = coordinate(gen);
        const int rot = coordinate(gen);
        const render::color_type c1 = colour(gen);
        const render::color_type c2 = colour(gen);
        // Columns are walked row by row wherever they start: keep them near the screen
        // half the time, so that the test stays quick on long walks.
        render::drawvertline(x % 600, y1, c1, y2, c2);
        render::sdl_drawline(x, y1, c1, y2, r, c2);
        render::draw_segment(r, a, c1, y1, rot, c2, x, y2, rot);
        std::array<render::shape_type, render::asteroid_vertices> shape;
        for (auto &v : shape)
            v = render::shape_type{coordinate(gen), coordinate(gen)};
        render::draw_asteroid(r, x, y1, rot, shape);
        render::draw_char('W', x, y1, r, c1);
        render::draw_text("M8Q", x, y1, r, c2);
        render::draw_centered_text("ZX0", y1, r, c1);
    }
    EXPECT_EQ(guard_damage(bigs[1]), 0);
}

}  // namespace

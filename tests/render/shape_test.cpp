// An asteroid's edges, a text's strokes, a thick line's two lines and a batch of lines
// (the sparks) are drawn as one list under one look at the screen. They must leave exactly
// what their lines leave drawn one call at a time, on every pixel depth, also where copies
// wrap around the edges and where a long text fills the list more than once.
#include "render/font.h"
#include "render/polar.h"

#include "support/screen_fixture.h"

#include "render/target.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using render::color_type;
using render::mkcolor;
using render::shape_type;

namespace {

class ShapeListTest : public ScreenTest {
protected:
    // Draws as_list on one surface and in_turn on another, on each depth, and compares
    // every byte of the two.
    void expect_same(const std::string &what, const std::function<void()> &as_list,
                     const std::function<void()> &in_turn)
    {
        SDL_Surface *display = render::screen;
        for (const int bits : {8, 16, 24, 32}) {
            SDL_Surface *listed = make_surface(bits);
            SDL_Surface *one_by_one = make_surface(bits);
            ASSERT_TRUE(listed && one_by_one) << SDL_GetError();
            const size_t bytes = size_t(listed->pitch) * listed->h;
            std::memset(listed->pixels, 0x5a, bytes);
            std::memset(one_by_one->pixels, 0x5a, bytes);
            render::set_target(listed);
            as_list();
            render::set_target(one_by_one);
            in_turn();
            EXPECT_EQ(std::memcmp(listed->pixels, one_by_one->pixels, bytes), 0)
                << what << ", " << bits << " bits";
            const std::string untouched(bytes, '\x5a');
            EXPECT_NE(std::memcmp(listed->pixels, untouched.data(), bytes), 0)
                << what << " draws something";
            SDL_FreeSurface(listed);
            SDL_FreeSurface(one_by_one);
        }
        render::set_target(display);
    }
};

TEST_F(ShapeListTest, AsteroidsMatchTheirEdgesDrawnInTurn)
{
    struct asteroid_case {
        int size, x, y, rotation;
    };
    // In the middle, across each edge and both corners, far enough out to leave only
    // copies, and turned so that the greys run both ways.
    const asteroid_case cases[] = {{4, 240, 136, 37}, {4, 3, 5, 100},    {3, 476, 268, 299},
                                   {4, -20, 140, 0},  {2, 250, 275, 179}, {4, 479, 0, 61}};
    const std::array<shape_type, render::asteroid_vertices> shape = {
        {{0, 10}, {1, 75}, {2, 139}, {0, 190}, {1, 255}, {2, 330}}};
    for (const asteroid_case &a : cases) {
        const auto edges = [&] {
            const auto grey = [&](int j) {
                const int g = (shape[j].angle + a.rotation) % 180 * 255 / 240;
                return mkcolor(g, g, g);
            };
            for (int j = 0; j < render::asteroid_vertices; ++j) {
                const int n = (j + 1) % render::asteroid_vertices;
                render::draw_segment((10 - shape[j].radius) * a.size, shape[j].angle, grey(j),
                                     (10 - shape[n].radius) * a.size, shape[n].angle, grey(n),
                                     a.x, a.y, a.rotation);
            }
        };
        expect_same("asteroid at " + std::to_string(a.x) + "," + std::to_string(a.y),
                    [&] { render::draw_asteroid(a.size, a.x, a.y, a.rotation, shape); }, edges);
    }
}

TEST_F(ShapeListTest, TextsMatchTheirGlyphsDrawnInTurn)
{
    struct text_case {
        const char *text;
        int x, y, size;
    };
    // Eights have all five strokes; these texts wrap over the top and the left edge, the
    // bottom right corner, or lie on the screen, with gaps, in glyphs of two sizes.
    const text_case cases[] = {{"88888888888888888888888888888888", -40, -10, 9},
                               {"8A8B 8C8D?8E8F8G8H8I8J8K8L8M8N8O8", 300, 250, 12},
                               {"GAME OVER", 20, 100, 40}};
    const color_type ink = mkcolor(200, 90, 30);
    for (const text_case &t : cases) {
        const auto glyphs = [&] {
            int pen = t.x;
            for (const char *c = t.text; *c; ++c, pen += t.size + 3)
                render::draw_char(*c, pen, t.y, t.size, ink);
        };
        expect_same(t.text, [&] { render::draw_text(t.text, t.x, t.y, t.size, ink); }, glyphs);
    }
}

TEST_F(ShapeListTest, ThickLinesMatchTheirTwoLinesDrawnInTurn)
{
    struct line_case {
        int x1, y1, x2, y2;
    };
    // Inside, over the right and the bottom edge (where the second line's shift matters),
    // and over a corner.
    const line_case cases[] = {{10, 10, 200, 60}, {470, 20, 490, 100}, {100, 265, 30, 280},
                               {-5, -5, 10, 20}};
    const color_type c1 = mkcolor(255, 40, 0), c2 = mkcolor(0, 120, 255);
    for (const line_case &l : cases) {
        const auto two_lines = [&] {
            render::draw_line(l.x1, l.y1, c1, l.x2, l.y2, c2);
            render::draw_line(l.x1 + 1, l.y1 + 1, c1, l.x2 + 1, l.y2 + 1, c2);
        };
        expect_same("thick line from " + std::to_string(l.x1) + "," + std::to_string(l.y1),
                    [&] { render::draw_thick_line(l.x1, l.y1, c1, l.x2, l.y2, c2); }, two_lines);
    }
}

TEST_F(ShapeListTest, LineBatchesMatchTheirLinesDrawnInTurn)
{
    // More lines than one list holds, crossing one another (the later one must win where
    // they meet), over every edge, in one colour, in greys and graded, and one far beyond
    // the int range whose copies still reach the screen.
    std::vector<render::line_ends> lines;
    for (int i = 0; i < 70; ++i) {
        const int64_t x1 = (i * 37) % 520 - 20, y1 = (i * 53) % 300 - 14;
        const int64_t x2 = x1 + (i % 7) * 9 - 27, y2 = y1 + (i % 5) * 11 - 22;
        const auto u = static_cast<unsigned char>(i * 7);
        const color_type c1 = i % 3 == 0 ? mkcolor(u, u, u) : mkcolor(250, u, 10);
        const color_type c2 = i % 3 == 0 ? mkcolor(255 - u, 255 - u, 255 - u)
                                         : i % 3 == 1 ? c1 : mkcolor(0, 200, u);
        lines.push_back({x1, y1, c1, x2, y2, c2});
    }
    const int64_t far = int64_t(1) << 40;
    lines.push_back({far + 10, 30, mkcolor(9, 9, 9), far - 30, 80, mkcolor(90, 90, 90)});
    lines.push_back({-far, 100, mkcolor(255, 0, 0), 50, 120, mkcolor(0, 0, 255)});
    expect_same(
        "a batch of lines",
        [&] { render::draw_lines(lines.data(), int(lines.size())); },
        [&] {
            for (const render::line_ends &l : lines)
                render::draw_line_wide(l.x1, l.y1, l.c1, l.x2, l.y2, l.c2);
        });
}

}  // namespace

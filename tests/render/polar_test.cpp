#include "render/polar.h"

#include "render_support.h"

#include <cmath>
#include <cstring>
#include <vector>

using render::mkcolor;
using render::shape_type;

namespace {

struct trig_case {
    int step, cos, sin;
};

TEST(Trig, TellingValues)
{
    const trig_case cases[] = {
        {0, 1024, 0},     {5, 784, 685},     {11, 0, 1024},    {12, -177, 1014},
        {16, -685, 784},  {22, -1024, 0},    {23, -1014, 0},   {28, -685, -685},
        {33, 0, -1014},   {34, 0, -1024},    {35, 177, -1014}, {39, 685, -784},
        {44, 1014, -177}, {45, 1024, 0},     {56, 0, 1024},    {90, 1024, 0},
        // Negative steps reduce into 0..44 like positive ones.
        {-1, 1014, -177}, {-45, 1024, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(render::fast_cos(c.step), c.cos) << "cos step " << c.step;
        EXPECT_EQ(render::fast_sin(c.step), c.sin) << "sin step " << c.step;
    }
}

TEST(Trig, FirstQuarterIsTheFlooredCosine)
{
    const double pi = std::acos(-1.0);
    for (int k = 0; k <= 10; ++k)
        EXPECT_EQ(render::fast_cos(k), int(std::floor(1024.0 * std::cos(8.0 * k * pi / 180.0))))
            << k;
    EXPECT_EQ(render::fast_cos(11), 0);
}

class PolarTest : public RenderTest {};

// A segment whose two ends are the same polar point draws that one pixel and its shadow.
TEST_F(PolarTest, SegmentEndsFollowTheTable)
{
    struct segment_case {
        int r, a, cx, cy, rot;
        int x, y;
    };
    const segment_case cases[] = {
        {20, 0, 100, 100, 90, 100, 80},  // straight up
        {10, 135, 50, 60, 0, 43, 53},    // -6.69 and 7.66 both round down to 7
        {0, 200, 30, 40, 77, 30, 40},    // radius 0 is the centre
        {15, 0, 200, 100, 180, 185, 100},
    };
    const render::color_type c = mkcolor(255, 0, 0);
    for (const auto &s : cases) {
        fill(255, 255, 255);
        render::draw_segment(s.r, s.a, c, s.r, s.a, c, s.cx, s.cy, s.rot);
        const picture want = {{{s.x, s.y}, mapped(255, 0, 0)}, {{s.x + 1, s.y + 1}, black()}};
        EXPECT_EQ(differences(want), "") << "radius " << s.r << " angle " << s.a;
    }
}

// Six equal vertices make six segments that are all the same point: the vertex's
// position and grey can be read off one pixel.
TEST_F(PolarTest, AsteroidVertexGreyAndRadius)
{
    struct vertex_case {
        int inset, angle, rotation;
        int dx, dy;  // the vertex from the centre, size 3
        int grey;
    };
    const vertex_case cases[] = {
        {0, 0, 0, 30, 0, 0},        {2, 0, 0, 24, 0, 0},     {1, 0, 0, 27, 0, 0},
        {0, 79, 100, -30, 0, 190},  // 179 degrees, step 22
        {0, 0, 100, -6, -29, 106},  // 100 degrees: cos -177, sin 1014
        {0, 59, 300, 29, 6, 190},   // 359 degrees: cos 1014, sin -177
        {0, 80, 100, -30, 0, 0},    // 180 degrees
        {0, 60, 300, 30, 0, 0},     // 360 degrees is step 45, the full turn
    };
    const int cx = 200, cy = 130;
    for (const auto &v : cases) {
        fill(255, 255, 255);
        std::array<shape_type, render::asteroid_vertices> shape;
        shape.fill(shape_type{v.inset, v.angle});
        render::draw_asteroid(3, cx, cy, v.rotation, shape);
        const picture want = {{{cx + v.dx, cy + v.dy}, mapped(v.grey, v.grey, v.grey)},
                              {{cx + v.dx + 1, cy + v.dy + 1}, black()}};
        EXPECT_EQ(differences(want), "") << "angle " << v.angle << " rotation " << v.rotation;
    }
}

std::vector<Uint8> grab()
{
    SDL_Surface *s = render::screen;
    const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
    return std::vector<Uint8>(p, p + s->pitch * s->h);
}

// The outline is the six edges in order, the last one closing back to vertex 0, each
// shaded from one vertex's grey to the next one's.
TEST_F(PolarTest, AsteroidOutlineIsSixShadedEdgesInOrder)
{
    const std::array<shape_type, render::asteroid_vertices> shape = {
        {{0, 10}, {1, 75}, {2, 139}, {0, 190}, {1, 255}, {2, 330}}};
    const int size = 4, x = 240, y = 136, rotation = 37;
    render::draw_asteroid(size, x, y, rotation, shape);
    const std::vector<Uint8> outline = grab();

    fill(255, 255, 255);
    auto grey = [&](int j) {
        const int g = (shape[j].angle + rotation) % 180 * 255 / 240;
        return mkcolor(g, g, g);
    };
    for (int j = 0; j < 6; ++j) {
        const int n = (j + 1) % 6;
        render::draw_segment((10 - shape[j].radius) * size, shape[j].angle, grey(j),
                             (10 - shape[n].radius) * size, shape[n].angle, grey(n), x, y,
                             rotation);
    }
    EXPECT_EQ(outline, grab());
    fill(255, 255, 255);
    EXPECT_NE(outline, grab()) << "the outline draws something";
}

}  // namespace

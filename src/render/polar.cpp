#include "render/polar.h"

#include "render/shape.h"

namespace render {

namespace {

// Cosine of the first quarter turn in 8-degree steps, scaled by 1024: entries 0..10 are
// floor(1024 * cos(8k degrees)); entry 11 stands for the quarter turn itself.
constexpr std::array<int, 12> trig = {1024, 1014, 984, 935, 868, 784, 685, 572, 448, 316, 177, 0};

static_assert(trig.size() == 12, "a quarter turn is 11 steps, plus the quarter turn itself");

constexpr int steps_per_turn = 45;  // 360 degrees >> 3

// A polar point's offset along one axis: (radius * table value) >> 10, rounding toward
// minus infinity. Radii of asteroids far out of range need more than 64 bits here.
int64_t polar_offset(int64_t radius, int table_value)
{
    const __int128 product = static_cast<__int128>(radius) * table_value;
    return static_cast<int64_t>(product >> 10);
}

// Angles are summed in 64 bits so that no sum overflows; the step index then fits an int.
int step_of(int64_t degrees)
{
    return static_cast<int>(degrees >> 3);
}

// A polar point (r, a) around (cx, cy), turned by rot.
struct point {
    int64_t x, y;
};

point polar_point(int64_t r, int64_t a, int64_t cx, int64_t cy, int64_t rot)
{
    const int i = step_of(a + rot);
    return point{cx + polar_offset(r, fast_cos(i)), cy - polar_offset(r, fast_sin(i))};
}

}  // namespace

int fast_cos(int step)
{
    int i = step % steps_per_turn;
    if (i < 0)
        i += steps_per_turn;  // negative steps reduce into 0..44 like positive ones
    if (i <= 11)
        return trig[i];
    if (i <= 22)
        return -trig[22 - i];
    if (i <= 33)
        return -trig[i - 22];
    return trig[45 - i];
}

int fast_sin(int step)
{
    int i = step % steps_per_turn;
    if (i < 0)
        i += steps_per_turn;
    return -fast_cos((i + 11) % steps_per_turn);
}

void draw_segment(int r1, int a1, color_type c1, int r2, int a2, color_type c2,
                  int cx, int cy, int rot)
{
    const point p1 = polar_point(r1, a1, cx, cy, rot);
    const point p2 = polar_point(r2, a2, cx, cy, rot);
    draw_line_wide(p1.x, p1.y, c1, p2.x, p2.y, c2);
}

void draw_asteroid(int size, int x, int y, int rotation,
                   const std::array<shape_type, asteroid_vertices> &shape)
{
    // Each vertex is worked out once, for both edges that meet there.
    std::array<point, asteroid_vertices> vertex{};
    std::array<color_type, asteroid_vertices> colour{};
    for (int j = 0; j < asteroid_vertices; ++j) {
        const int64_t radius = (10 - int64_t(shape[j].radius)) * size;
        vertex[j] = polar_point(radius, shape[j].angle, x, y, rotation);
        // Grey by the vertex's direction on the screen: black at 0 and 180 degrees, up to
        // 190 just before; a negative sum (never passed by the game) stays negative here.
        const int64_t grey = (int64_t(shape[j].angle) + rotation) % 180 * 255 / 240;
        colour[j] = mkcolor(int(grey), int(grey), int(grey));
    }
    // The six edges in one list, drawn under one look at the screen.
    detail::line_list edges;
    for (int j = 0; j < asteroid_vertices; ++j) {
        const int n = (j + 1) % asteroid_vertices;
        detail::add_line(edges, vertex[j].x, vertex[j].y, colour[j], vertex[n].x, vertex[n].y,
                         colour[n]);
    }
    detail::draw_list(edges);
}

}  // namespace render

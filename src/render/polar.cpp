#include "render/polar.h"

#include "render/shape.h"

#include <cstddef>

namespace render {

namespace {

// Cosine of the first quarter turn in 8-degree steps, scaled by 1024: entries 0..10 are
// floor(1024 * cos(8k degrees)); entry 11 stands for the quarter turn itself.
constexpr std::array<int, 12> trig = {1024, 1014, 984, 935, 868, 784, 685, 572, 448, 316, 177, 0};

static_assert(trig.size() == 12, "a quarter turn is 11 steps, plus the quarter turn itself");

constexpr int steps_per_turn = 45;  // 360 degrees >> 3

// A step reduced into the turn, 0..44; negative steps reduce like positive ones.
int step_in_turn(int step)
{
    const int i = step % steps_per_turn;
    return i < 0 ? i + steps_per_turn : i;
}

// The cosine of step i of the turn (0..44) from the quarter-turn table, by the quadrant it
// falls in.
constexpr int cos_in_turn(int i)
{
    if (i <= 11)
        return trig[size_t(i)];
    if (i <= 22)
        return -trig[size_t(22 - i)];
    if (i <= 33)
        return -trig[size_t(i - 22)];
    return trig[size_t(45 - i)];
}

// The whole turn worked out once: the sine of step i is minus the cosine of step i + 11
// (a quarter turn on), so each lookup is one load.
constexpr std::array<int, steps_per_turn> cos_of_turn = [] {
    std::array<int, steps_per_turn> t{};
    for (int i = 0; i < steps_per_turn; ++i)
        t[size_t(i)] = cos_in_turn(i);
    return t;
}();
constexpr std::array<int, steps_per_turn> sin_of_turn = [] {
    std::array<int, steps_per_turn> t{};
    for (int i = 0; i < steps_per_turn; ++i)
        t[size_t(i)] = -cos_in_turn((i + 11) % steps_per_turn);
    return t;
}();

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
    const size_t i = size_t(step_in_turn(step_of(a + rot)));
    return point{cx + polar_offset(r, cos_of_turn[i]), cy - polar_offset(r, sin_of_turn[i])};
}

}  // namespace

int fast_cos(int step)
{
    return cos_of_turn[size_t(step_in_turn(step))];
}

int fast_sin(int step)
{
    return sin_of_turn[size_t(step_in_turn(step))];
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
    // Each vertex is worked out once, for both edges that meet there. (Not zeroed first:
    // every entry is set below, and the zeroing was a string store that took longer.)
    std::array<point, asteroid_vertices> vertex;
    std::array<color_type, asteroid_vertices> colour;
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

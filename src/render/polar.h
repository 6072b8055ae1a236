// render/polar: table trigonometry in 8-degree steps and the polar shapes built on it
// (segments around a centre, asteroid outlines). Integer only; draws through draw_line_wide,
// an asteroid's edges as one list (render/shape).
#pragma once

#include "render/line.h"

#include <array>
#include <cstdint>

namespace render {

// One asteroid outline vertex: an inset (the vertex lies (10 - radius) * size pixels from
// the centre) and a direction in degrees before the asteroid's rotation.
struct shape_type {
    int32_t radius;  // inset, 0..2
    int32_t angle;   // degrees
};

constexpr int asteroid_vertices = 6;

int fast_cos(int step);
int fast_sin(int step);

void draw_segment(int r1, int a1, color_type c1, int r2, int a2, color_type c2,
                  int cx, int cy, int rot);
void draw_asteroid(int size, int x, int y, int rotation,
                   const std::array<shape_type, asteroid_vertices> &shape);

}  // namespace render

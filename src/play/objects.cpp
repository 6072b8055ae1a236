#include "play/objects.h"

#include "play/game.h"
#include "play/world.h"
#include "render/line.h"
#include "render/polar.h"

#include <cstdlib>

namespace play {

namespace {

constexpr int bullet_reach = 5;        // half the side of a bullet's hit box, pixels
constexpr int asteroid_reach = 10;     // half the side of an asteroid's box per size, pixels
constexpr int contact_reach = 20;      // ship centre to asteroid centre, each axis, pixels
constexpr int move_every = 4;          // asteroids move on every fourth frame

int64_t distance(int64_t a, int64_t b)
{
    return a > b ? a - b : b - a;
}

// Plain coordinates, no wrap-around: boxes on opposite edges never meet.
bool boxes_meet(const bullet_type &b, const asteroid_type &a)
{
    const int64_t s = int64_t(asteroid_reach) * a.size;
    return int64_t(b.x) + bullet_reach >= a.x - s && int64_t(b.x) - bullet_reach <= a.x + s &&
           int64_t(b.y) + bullet_reach >= a.y - s && int64_t(b.y) - bullet_reach <= a.y + s;
}

// A random channel of a spark: 0, 128 or 256 (255 once made a colour), plus the base.
int spark_channel(int base)
{
    return 128 * (rand() % 3) + base;
}

// One line of a spark: ten random values, in this order, then the line (two for a thick
// one, the second one pixel right and down) into out. How many lines it gave.
int spark_line(int64_t cx, int64_t cy, int sign, int spread, int base, bool thick,
               render::line_ends *out)
{
    const int off_x1 = rand() % spread;
    const int off_y1 = rand() % spread;
    const int r1 = spark_channel(base);
    const int g1 = spark_channel(base);
    const int b1 = spark_channel(base);
    const int off_x2 = rand() % spread;
    const int off_y2 = rand() % spread;
    const int r2 = spark_channel(base);
    const int g2 = spark_channel(base);
    const int b2 = spark_channel(base);
    const render::color_type c1 = render::mkcolor(r1, g1, b1);
    const render::color_type c2 = render::mkcolor(r2, g2, b2);
    // sign -1 gives the "\" stroke (from upper left), +1 the "/" stroke (from upper right).
    const int64_t x1 = cx + sign * off_x1;
    const int64_t y1 = cy - off_y1;
    const int64_t x2 = cx - sign * off_x2;
    const int64_t y2 = cy + off_y2;
    out[0] = {x1, y1, c1, x2, y2, c2};
    if (!thick)
        return 1;
    out[1] = {x1 + 1, y1 + 1, c1, x2 + 1, y2 + 1, c2};
    return 2;
}

}  // namespace

int32_t wrap(int64_t position, int32_t length)
{
    if (length <= 0)
        return 0;
    // Same as one correction while the overshoot is under one length; any speed stays in range.
    int64_t r = position % length;
    if (r < 0)
        r += length;
    return int32_t(r);
}

void bullet_step()
{
    for (bullet_type &b : bullets) {
        if (b.timer < 0)
            continue;
        b.x = wrap(int64_t(b.x) + b.xm, playfield_width);
        b.y = wrap(int64_t(b.y) + b.ym, playfield_height);
        b.timer -= 1;
        for (int j = 0; j < max_asteroids; ++j) {
            const asteroid_type &a = asteroids[j];
            if (b.timer > 0 && a.alive && boxes_meet(b, a)) {
                b.timer = 0;  // still drawn this frame, gone in the next
                hurt_asteroid(j, b.xm, b.ym, clamp32(3 * int64_t(a.size)));
            }
        }
    }
}

void asteroid_step()
{
    live_asteroids = 0;
    for (int i = 0; i < max_asteroids; ++i) {
        asteroid_type &a = asteroids[i];
        if (!a.alive)
            continue;
        live_asteroids += 1;
        int64_t ax = a.x;
        int64_t ay = a.y;
        if (frame_count % move_every == 0) {
            ax += a.xm;
            ay += a.ym;
        }
        a.x = wrap(ax, playfield_width);
        a.y = wrap(ay, playfield_height);
        a.angle = wrap(int64_t(a.angle) + a.angle_m, 360);
        if (player_alive && distance(a.x, x >> 4) <= contact_reach &&
            distance(a.y, y >> 4) <= contact_reach)
            kill_ship(i);
    }
}

void debris_step()
{
    for (bit_type &b : bits) {
        if (b.timer <= 0)
            continue;
        b.x = wrap(int64_t(b.x) + b.xm, playfield_width);
        b.y = wrap(int64_t(b.y) + b.ym, playfield_height);
        b.timer -= 1;
    }
}

void draw_bullets()
{
    // Every spark drawn under one look at the screen, in the order they are made: six
    // lines a bullet, a single one each way trailing and a thick one each way in front.
    render::line_ends sparks[max_bullets * 6];
    int n = 0;
    for (const bullet_type &b : bullets) {
        if (b.timer < 0)
            continue;
        // A fainter spark trails where the bullet was two frames ago.
        const int64_t tx = int64_t(b.x) - 2 * int64_t(b.xm);
        const int64_t ty = int64_t(b.y) - 2 * int64_t(b.ym);
        n += spark_line(tx, ty, -1, 3, 0, false, sparks + n);
        n += spark_line(tx, ty, +1, 3, 0, false, sparks + n);
        n += spark_line(b.x, b.y, -1, 5, 64, true, sparks + n);
        n += spark_line(b.x, b.y, +1, 5, 64, true, sparks + n);
    }
    render::draw_lines(sparks, n);
}

void draw_asteroids()
{
    for (const asteroid_type &a : asteroids)
        if (a.alive)
            render::draw_asteroid(a.size, a.x, a.y, a.angle, a.shape);
}

void draw_debris()
{
    const render::color_type white = render::mkcolor(255, 255, 255);
    render::line_ends lines[max_bits];
    int n = 0;
    for (const bit_type &b : bits)
        if (b.timer > 0)
            lines[n++] = {b.x, b.y, white, int64_t(b.x) + b.xm, int64_t(b.y) + b.ym, white};
    render::draw_lines(lines, n);
}

}  // namespace play

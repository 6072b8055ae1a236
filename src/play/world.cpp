#include "play/world.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace play {

int32_t x = 0;
int32_t y = 0;
int32_t xm = 0;
int32_t ym = 0;
int32_t angle = 0;
int32_t player_alive = 0;
int32_t player_die_timer = 0;

int32_t score = 0;
int32_t high = 0;
int32_t level = 0;
int32_t lives = 0;
int32_t game_pending = 0;

int32_t text_zoom = 0;
char zoom_str[zoom_str_size] = "";

std::array<bullet_type, max_bullets> bullets{};
std::array<asteroid_type, max_asteroids> asteroids{};
std::array<bit_type, max_bits> bits{};

int32_t clamp32(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

namespace {

constexpr int bullet_life = 50;        // frames
constexpr int bit_life = 16;           // frames
constexpr int extra_life_every = 10000;  // points
constexpr int message_size = 40;       // glyph size a new message starts at
constexpr int max_level_asteroids = 10;
// No spray in play is larger than a crash's 50; a damaged size must not stall the frame
// for minutes in a loop of particles that could not be stored anyway.
constexpr int32_t max_spray = 1000;

// rand() % n for any n: a value is drawn even when n cannot divide (a damaged size), so
// the random stream stays in step; the random part is then 0.
int64_t rand_mod(int64_t n)
{
    const int64_t r = rand();
    return n > 0 ? r % n : 0;
}

template <typename Pool>
int free_timer_slot(const Pool &pool)
{
    for (int i = 0; i < int(pool.size()); ++i)
        if (pool[i].timer <= 0)
            return i;
    return -1;
}

int free_asteroid_slot()
{
    for (int i = 0; i < max_asteroids; ++i)
        if (asteroids[i].alive == 0)
            return i;
    return -1;
}

void start_message(const char *text)
{
    std::snprintf(zoom_str, sizeof zoom_str, "%s", text);
    text_zoom = message_size;
}

}  // namespace

void add_bullet(int32_t bx, int32_t by, int32_t heading, int32_t sxm, int32_t sym)
{
    const int slot = free_timer_slot(bullets);
    if (slot < 0)
        return;
    bullet_type &b = bullets[slot];
    b.timer = bullet_life;
    b.x = bx;
    b.y = by;
    const int c = render::fast_cos(heading >> 3);
    const int s = render::fast_sin(heading >> 3);
    b.xm = clamp32(int64_t((c * 5) >> 10) + (sxm >> 4));
    b.ym = clamp32(int64_t(sym >> 4) - ((s * 5) >> 10));
}

void add_asteroid(int32_t ax, int32_t ay, int32_t axm, int32_t aym, int32_t size)
{
    const int slot = free_asteroid_slot();
    // Drawn even when the pool is full, so a dropped asteroid still uses its random value.
    while (axm == 0)
        axm = rand() % 3 - 1;
    if (slot < 0)
        return;
    asteroid_type &a = asteroids[slot];
    a.alive = 1;
    a.size = size;
    a.x = ax;
    a.y = ay;
    a.xm = axm;
    a.ym = aym;
    a.angle = rand() % 360;
    a.angle_m = rand() % 6 - 3;
    for (int k = 0; k < render::asteroid_vertices; ++k) {
        a.shape[k].radius = rand() % 3;
        a.shape[k].angle = 60 * k + rand() % 40;
    }
}

void add_bit(int32_t bx, int32_t by, int32_t bxm, int32_t bym)
{
    const int slot = free_timer_slot(bits);
    if (slot < 0)
        return;
    bits[slot] = bit_type{bit_life, bx, by, bxm, bym};
}

void add_score(int32_t points)
{
    const int64_t after = int64_t(score) + points;
    if (after / extra_life_every > score / extra_life_every) {
        lives = clamp32(int64_t(lives) + 1);
        start_message("EXTRA LIFE");
    }
    score = clamp32(after);
}

void hurt_asteroid(int index, int32_t hxm, int32_t hym, int32_t count)
{
    if (index < 0 || index >= max_asteroids)
        return;
    asteroid_type &a = asteroids[index];
    const int64_t size = a.size;

    // Smaller asteroids are worth more; a size of -1 (never spawned) scores nothing.
    const int64_t divisor = size + 1;
    add_score(divisor != 0 ? clamp32(100 / divisor) : 0);

    // The parent keeps its slot while the children are added, so they land elsewhere.
    if (size >= 2) {
        const int32_t child = int32_t(size - 1);
        add_asteroid(a.x, a.y, clamp32((int64_t(a.xm) + hxm) / 2),
                     clamp32(int64_t(a.ym) + hym), child);
        add_asteroid(a.x, a.y, clamp32(int64_t(a.xm) + hxm),
                     clamp32((int64_t(a.ym) + hym) / 2), child);
    }
    a.alive = 0;

    const int64_t corner_x = int64_t(a.x) - 10 * size;
    const int64_t corner_y = int64_t(a.y) - 10 * size;
    const int64_t drift_x = (int64_t(a.xm) + hxm) / 3;
    const int64_t drift_y = (int64_t(a.ym) + hym) / 3;
    const int32_t sprays = std::min(count, max_spray);
    for (int32_t n = 0; n < sprays; ++n) {
        const int64_t bx = corner_x + rand() % 20;
        const int64_t by = corner_y + rand() % 20;
        const int64_t bxm = rand_mod(3 * size) - size + drift_x;
        const int64_t bym = rand_mod(3 * size) - size + drift_y;
        add_bit(clamp32(bx), clamp32(by), clamp32(bxm), clamp32(bym));
    }
}

void reset_level()
{
    for (bullet_type &b : bullets)
        b.timer = 0;
    for (asteroid_type &a : asteroids)
        a.alive = 0;
    for (bit_type &b : bits)
        b.timer = 0;

    const int64_t count = std::min<int64_t>(int64_t(level) + 1, max_level_asteroids);
    for (int64_t n = 0; n < count; ++n) {
        // Spawned in the strips at the left and right edges, away from the ship.
        const int32_t strip_x = rand() % 40;
        const int32_t side = rand() % 2;
        const int32_t ay = rand() % playfield_height;
        const int32_t axm = rand() % 9 - 4;
        const int32_t aym = (rand() % 9) * 4 - 16;
        const int32_t size = rand() % 3 + 2;
        add_asteroid(strip_x + side * 440, ay, axm, aym, size);
    }

    std::snprintf(zoom_str, sizeof zoom_str, "LEVEL %d", int(level));
    text_zoom = message_size;
}

}  // namespace play

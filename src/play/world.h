// play/world: the whole state of a game (ship, score, level, lives, the zooming message,
// the pending-game flag and the three entity pools) and the six operations that change it
// in one step. Plain global data of fixed size; nothing here draws, reads input or allocates.
// Written by the game loop, read by the title screen, copied by the state file.
#pragma once

#include "render/polar.h"

#include <array>
#include <cstdint>

namespace play {

constexpr int playfield_width = 480;    // pixels; the playfield wraps at both edges
constexpr int playfield_height = 272;
constexpr int subpixels = 16;           // the ship's position and velocity are in 1/16 pixel
constexpr int max_bullets = 5;
constexpr int max_asteroids = 20;
constexpr int max_bits = 50;
constexpr int zoom_str_size = 24;

// Every field is a 32-bit signed integer, in this order; the state file relies on it.
struct bullet_type {
    int32_t timer;  // frames of life left; the slot is free when timer <= 0
    int32_t x, y;   // pixels
    int32_t xm, ym; // pixels per frame
};

struct bit_type {   // one debris particle
    int32_t timer;  // frames of life left; the slot is free when timer <= 0
    int32_t x, y;   // pixels
    int32_t xm, ym; // pixels per frame
};

struct asteroid_type {
    int32_t alive;    // 1 in play, 0 free slot
    int32_t size;     // 1..4
    int32_t x, y;     // centre, pixels
    int32_t xm, ym;   // pixels per movement step (every fourth frame)
    int32_t angle;    // rotation of the outline, degrees 0..359
    int32_t angle_m;  // spin, degrees per frame, -3..+2
    std::array<render::shape_type, render::asteroid_vertices> shape;
};

static_assert(sizeof(bullet_type) == 20 && sizeof(bit_type) == 20);
static_assert(sizeof(asteroid_type) == 80);

// The ship.
extern int32_t x;                 // 1/16 pixel, 0..7679
extern int32_t y;                 // 1/16 pixel, 0..4351
extern int32_t xm;                // 1/16 pixel per frame
extern int32_t ym;                // 1/16 pixel per frame, positive = down
extern int32_t angle;             // degrees 0..359, 0 = right, 90 = up
extern int32_t player_alive;      // 0 or 1
extern int32_t player_die_timer;  // frames until the next respawn attempt; 0 while alive

// The game.
extern int32_t score;             // points of the current (or last) game
extern int32_t high;              // best score
extern int32_t level;             // 1, 2, 3 ...
extern int32_t lives;             // lives left, the ship in play included
extern int32_t game_pending;      // 1 while a game can be continued

// The zooming message ("LEVEL %d", "EXTRA LIFE"); not saved.
extern int32_t text_zoom;         // glyph size in pixels; 0 = no message
extern char zoom_str[zoom_str_size];

// The pools. A new entry takes the lowest free slot; a full pool drops it silently.
extern std::array<bullet_type, max_bullets> bullets;
extern std::array<asteroid_type, max_asteroids> asteroids;
extern std::array<bit_type, max_bits> bits;

// Narrows a 64-bit intermediate to 32 bits, saturating: values a sane game never reaches
// (a damaged save, an endless thrust) stay defined instead of overflowing.
int32_t clamp32(int64_t value);

void add_bullet(int32_t x, int32_t y, int32_t angle, int32_t xm, int32_t ym);
void add_asteroid(int32_t x, int32_t y, int32_t xm, int32_t ym, int32_t size);
void add_bit(int32_t x, int32_t y, int32_t xm, int32_t ym);
void add_score(int32_t points);
void hurt_asteroid(int index, int32_t xm, int32_t ym, int32_t count);
void reset_level();

}  // namespace play

// play/objects: the per-frame motion, hits and drawing of bullets, asteroids and debris.
// Reads and writes the pools of play/world.h and the loop values of play/game.h.
#pragma once

#include <cstdint>

namespace play {

int32_t wrap(int64_t position, int32_t length);  // into 0..length-1, whatever the overshoot

void bullet_step();
void asteroid_step();
void debris_step();

void draw_bullets();
void draw_asteroids();
void draw_debris();

}  // namespace play

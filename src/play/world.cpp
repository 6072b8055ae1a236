#include "play/world.h"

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

}  // namespace play

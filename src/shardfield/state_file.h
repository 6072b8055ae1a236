// shardfield/state_file: the saved-game file "$HOME/.shardfield-state". Copies the world
// (play/world.h) to and from disk field by field, little-endian; load_state and save_state
// are called once each by main. Reads and writes only the saved globals of play/world.h.
#pragma once

#include <cstdint>
#include <string>

namespace shardfield {

constexpr const char *state_header = "Shardfield State File\n";
constexpr const char *state_version = "2001.12.01";  // also printed by --version
constexpr int state_file_size = 2766;                // bytes, header lines included

extern std::string state_path;  // built by load_state; empty when there is no home directory

// Sets score, high and game_pending to 0, finds the file and reads it; a game that fails
// saved_game_is_sound() is dropped with a warning.
void load_state();
// Writes the file beside the old one and renames it into place, so that a failed save
// (reported with perror) leaves the previous file as it was. Does nothing without a path.
void save_state();

// "<home>/.shardfield-state", the home being HOME or, when that is unset or empty, the
// password entry's; "" when neither exists.
std::string home_state_path();

// The raw reader: fills the saved globals from the file at path exactly as its bytes say,
// with no range check. True when the version line matched and the game state was read
// (possibly cut short); false when the file was missing, unreadable or of another version.
bool read_state_file(const std::string &path);

// Limits of what a game can reach. Thrust adds at most 3 (1/16 pixel) per frame to each
// component, so the ship needs about three weeks of unbroken thrust in one direction to
// reach max_ship_speed; below it every sum the game forms from the speeds (friction's
// 7 * xm, bullets, children, debris, line ends) stays clear of 32-bit overflow.
constexpr int32_t max_ship_speed = 1 << 28;                       // 1/16 pixel per frame
constexpr int32_t max_bullet_speed = (max_ship_speed >> 4) + 5;   // heading part + ship's pixels
// A level asteroid moves at most 16 per step; each of the three splits (sizes 4 to 1) adds
// the speed of what hit it, a bullet or the ship in whole pixels.
constexpr int32_t max_asteroid_speed = 16 + 3 * max_bullet_speed;
// The spray: a random part of -size..2 * size - 1 plus a third of asteroid and hitter.
constexpr int32_t max_bit_speed = 8 + (max_asteroid_speed + max_bullet_speed) / 3;
constexpr int32_t max_score = 1000000000;  // twenty million hits away; still far below overflow
constexpr int32_t max_level = 1000000;     // level + 1 must not overflow
constexpr int32_t max_lives = 1000;        // the overlay draws one icon per life

// True when the world holds only values the game itself can reach, so that continuing it
// cannot index outside a table or pool, divide by zero or overflow. The ship, lives, level
// and score count only while a game is pending (a new game sets them afresh); the pools
// always count, since a new level moves every bullet once more.
bool saved_game_is_sound();

// Forgets the saved game: nothing pending, pools and ship cleared; score and high are kept.
void drop_saved_game();

}  // namespace shardfield

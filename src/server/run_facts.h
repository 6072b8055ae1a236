// server/run_facts: what the board takes from a run besides the checker's verdict: the
// SHA-256 of its replay, a key for each of its games that is the same in every copy of
// the run (however it was cut, whatever events the game ignores were added), and whether
// a player's name is one the game's font can draw. Reads the replay's bytes; keeps
// nothing. Used by server/api.
#pragma once

#include "replay/verify.h"

#include <cstdint>
#include <string>
#include <vector>

namespace server {

// 1 to 12 characters the game's font draws (A to Z, 0 to 9) and single spaces between
// them, as the score table keeps a name (scores/table).
bool drawable_name(const std::string &name);

std::string sha256_hex(const unsigned char *data, std::size_t size);

// The key of each game (in order, the games of `games`): the SHA-256 of the replay's seed,
// the state it began with, the checks of every frame up to the game's last (which follow
// the world, not the events), and the game's frames, score and level. False when the
// replay cannot be read (it has been checked, so that is a fault of ours).
bool game_keys(const std::vector<unsigned char> &replay,
               const std::vector<shardfield::run_game> &games, std::vector<std::string> &keys);

}  // namespace server

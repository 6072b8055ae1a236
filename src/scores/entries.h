// scores/entries: the games of the run that enter the score table. Each game over
// (replay/games) goes into the table at once, with the player's name, the moment and the
// run's seed, and its replay is kept beside the table: a copy of the run's recording so
// far, written as the next frame begins (replay/replay), which holds every game of the run
// kept before it too. A copy that cannot be written costs neither the game nor its place:
// it is said so, and the entry stays without a replay. Owns the player's name, the name of
// the run's kept replay and the entries waiting for their copy. Set going by the program
// (main) for a run that is played, not watched.
#pragma once

#include "replay/games.h"

#include <string>

namespace shardfield {

// The name the run's entries get: the settings' name, else one made of the login name
// (scores/table's name_from_login).
extern std::string player_name;

// A game over into the table, if it makes it.
void enter_game(const run_game &game);

// From now on, each game over goes to listener (replay/games), which puts it in the table
// with enter_game and may do more. The table is read at once, so that a damaged one is
// said so (and kept aside) before play.
void keep_games_in_table(game_listener listener = enter_game);
// Forgets the run's kept replay and the entries waiting for it (for the tests).
void forget_run_entries();

}  // namespace shardfield

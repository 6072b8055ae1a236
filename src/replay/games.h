// replay/games: the games a run holds, counted in the frames a replay counts: where each
// game's play begins in the run, the frame that ended it, its score and the level it
// reached. Follows play's game hooks (play/game.h) while a run is recorded or played back,
// the frame numbers coming from the recorder or the player (replay/replay), and tells a
// listener of each game that ends with the loss of its last ship. Owns the game under way;
// changes nothing in the game. Used by replay/replay (the listing of a replay's games,
// the watching of one) and by the score table (scores/), which hears of each game over.
#pragma once

#include <cstdint>

namespace shardfield {

// One game of a run. The frames are those of the replay of the run: 1 is the run's first
// frame (the title's), each pass of either loop is one; both are 0 when the run's frames
// were not all counted through the game (its recording had ended at the most a replay holds).
struct replay_game {
    uint32_t first_frame = 0;  // the first frame of play of this game in the run
    uint32_t last_frame = 0;   // the frame in which its last ship was lost for good
    int32_t score = 0;         // at the end of that frame
    int32_t level = 0;         // the level then
    // The game was pending when the run began (the saved game, taken up again): its
    // beginning and its first points are in an earlier run.
    bool continued = false;
    bool operator==(const replay_game &) const = default;
};

using game_listener = void (*)(const replay_game &game);

// The game under way in the run: begun (or taken up) and not yet over.
struct game_under_way {
    bool open = false;
    uint32_t first_frame = 0;
    bool continued = false;
};
extern game_under_way under_way;
extern game_listener games_listener;  // told of each game over; null: nobody

// Follows the games from now on (sets play's game hooks), telling listener of each game
// over; the game under way is forgotten.
void follow_games(game_listener listener);
// Stops following: play's game hooks are cleared.
void stop_following_games();

}  // namespace shardfield

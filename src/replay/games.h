// replay/games: the games a run holds, counted in the frames a replay counts: where each
// game's play begins in the run, the last frame it was played in, its score and the level
// it reached, and how it ended. Follows play's game hooks (play/game.h) while a run is
// recorded or played back, the frame numbers coming from the recorder or the player
// (replay/replay), and tells a listener of each game that ends with the loss of its last
// ship. Owns the account of the run's games; changes nothing in the game. Used by
// replay/replay (a replay played inside a run), replay/verify (the checker, --verify and
// the score server) and the score table (scores/), which hears of each game over.
#pragma once

#include <cstdint>
#include <vector>

namespace shardfield {

// How a game of a run ended.
enum class game_ending : uint8_t {
    over,        // its last ship was lost: its score is final
    abandoned,   // a new game was started while it waited to be continued
    unfinished,  // it could still be continued when the run ended
};

// One game of a run. The frames are those of the replay of the run: 1 is the run's first
// frame (the title's), each pass of either loop is one; both are 0 when the run's frames
// were not all counted through the game (its recording had ended at the most a replay
// holds).
struct run_game {
    uint32_t first_frame = 0;  // its first frame of play in the run
    uint32_t last_frame = 0;   // the last frame it was played in (for a game over, the
                               // frame in which its last ship was lost for good)
    int32_t score = 0;         // at the end of that frame
    int32_t level = 0;         // the level then
    // The game was pending when the run began (the saved game, taken up again): its
    // beginning and its first points are in an earlier run.
    bool continued = false;
    game_ending ending = game_ending::unfinished;
    bool operator==(const run_game &) const = default;
};

using game_listener = void (*)(const run_game &game);

// The account of the run's games so far. The last of them is open while it can still be
// continued in this run; in_game while the game loop runs.
struct games_account {
    std::vector<run_game> games;
    bool open = false;
    bool in_game = false;
    game_listener listener = nullptr;  // told of each game over; null: nobody
};
extern games_account followed;

// Follows the run's games from now on (sets play's game hooks), with an empty account,
// telling listener (or nobody) of each game over.
void follow_games(game_listener listener);
// The run has ended at the frame counted last: the game open then is unfinished if the
// game loop was in it or could go on with it, abandoned if it was dropped on the title.
void close_followed_games();
// Stops following: play's game hooks are cleared, the account emptied.
void stop_following_games();

}  // namespace shardfield

#include "replay/games.h"

#include "play/game.h"
#include "play/world.h"
#include "replay/replay.h"

namespace shardfield {

game_under_way under_way;
game_listener games_listener = nullptr;

namespace {

// game() begins before the first pass of its loop: that pass is the frame after the one
// the recorder or the player counted last. A pending game taken up again is the game under
// way, unless none is: then it is the saved game the run began with.
void game_entered(bool fresh)
{
    const uint32_t counted = run_frame();
    if (fresh || !under_way.open)
        under_way = {true, counted > 0 ? counted + 1 : 0, !fresh};
}

// game() ends after its last frame, which is the one counted last; the score and the level
// are those that frame left.
void game_left(bool over)
{
    if (!over || !under_way.open)
        return;
    const uint32_t counted = under_way.first_frame > 0 ? run_frame() : 0;
    const replay_game game{counted > 0 ? under_way.first_frame : 0, counted, play::score,
                           play::level, under_way.continued};
    under_way = {};
    if (games_listener != nullptr)
        games_listener(game);
}

}  // namespace

void follow_games(game_listener listener)
{
    under_way = {};
    games_listener = listener;
    play::set_game_hooks({game_entered, game_left});
}

void stop_following_games()
{
    play::set_game_hooks({});
    games_listener = nullptr;
    under_way = {};
}

}  // namespace shardfield

#include "replay/games.h"

#include "play/game.h"
#include "play/world.h"
#include "replay/replay.h"

namespace shardfield {

games_account followed;

namespace {

// game() begins before the first pass of its loop: that pass is the frame after the one
// the recorder or the player counted last. A new game is laid out when none is pending;
// a pending one taken up is the open game, unless none is open: then it is the saved game
// the run began with, whose points before the run are not in it.
void game_entered(bool fresh)
{
    followed.in_game = true;
    const uint32_t counted = run_frame();
    const uint32_t first = counted > 0 ? counted + 1 : 0;
    if (fresh) {
        if (followed.open)
            followed.games.back().ending = game_ending::abandoned;
        followed.games.push_back({first, first, 0, 1, false, game_ending::unfinished});
        followed.open = true;
    } else if (!followed.open) {
        followed.games.push_back(
            {first, first, play::score, play::level, true, game_ending::unfinished});
        followed.open = true;
    }
}

// The open game as it stands: when the loop is left, or the run ends in it.
void note_open_game()
{
    if (!followed.open)
        return;
    run_game &game = followed.games.back();
    const uint32_t counted = game.first_frame > 0 ? run_frame() : 0;
    if (counted == 0)
        game.first_frame = 0;  // the recording ended somewhere in it
    game.last_frame = counted;
    game.score = play::score;
    game.level = play::level;
}

// game() ends after its last frame, which is the one counted last; the score and the level
// are those that frame left.
void game_left(bool over)
{
    followed.in_game = false;
    note_open_game();
    if (!over || !followed.open)
        return;
    run_game &game = followed.games.back();
    game.ending = game_ending::over;
    followed.open = false;
    if (followed.listener != nullptr)
        followed.listener(game);
}

}  // namespace

void follow_games(game_listener listener)
{
    followed = {};
    followed.listener = listener;
    play::set_game_hooks({game_entered, game_left});
}

void close_followed_games()
{
    if (followed.in_game)
        note_open_game();  // cut off while the game went on
    else if (followed.open && play::game_pending == 0)
        followed.games.back().ending = game_ending::abandoned;  // dropped on the title at the end
    followed.open = false;
}

void stop_following_games()
{
    play::set_game_hooks({});
    followed = {};
}

}  // namespace shardfield

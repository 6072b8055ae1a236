// The entry point: start-up, then the title screen and the game in turn, then shutdown.
// Every failure to start ends the program inside setup(); at the end, the status is 0 but
// for a recording asked for that could not be saved.
#include "platform/platform.h"
#include "replay/replay.h"
#include "saved/state_file.h"
#include "scores/entries.h"
#include "scores/table_view.h"
#include "shardfield/setup.h"
#include "title/title.h"

#include <signal.h>

namespace {

// A hang-up (the terminal closed, the session ended) is the same quit as SIGTERM, which
// SDL turns into a quit request: the game in progress is saved, the status is 0.
void quit_on_hangup_signal(int)
{
    raise(SIGTERM);
}

// Called once SDL has its handlers in place. A hang-up ignored on purpose (nohup) stays
// ignored.
void quit_on_hangup()
{
    struct sigaction before {};
    if (sigaction(SIGHUP, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
        return;
    struct sigaction quit {};
    quit.sa_handler = quit_on_hangup_signal;
    sigemptyset(&quit.sa_mask);
    quit.sa_flags = SA_RESTART;
    sigaction(SIGHUP, &quit, nullptr);
}

// Each game that ends with its last ship goes into the score table, and the page offers it
// to the score server that serves it (platform.h).
void game_over(const shardfield::run_game &game)
{
    shardfield::enter_game(game);
    shardfield::note_game_over(game.score, game.level);
}

}  // namespace

int main(int argc, char **argv)
{
    shardfield::setup(argc, argv);
    quit_on_hangup();
    shardfield::start_run();  // the state file, or the state a replay to play began with
    if (!shardfield::playing_back()) {
        shardfield::save_on_lost_display(shardfield::save_state);
        shardfield::keep_games_in_table(game_over);
        title::set_score_table_hook(shardfield::show_score_table);
    }

    // The title hands over to the game and back through game_pending; either of them
    // returns non-zero when the player asks to quit the program.
    shardfield::run_loops();

    shardfield::end_playback();  // a playback ends the program here, saving nothing
    shardfield::close_recording();
    shardfield::save_state();
    shardfield::persist_state();
    const bool recorded = shardfield::end_recording();  // once the game is safe
    shardfield::finish();
    shardfield::end_program(recorded ? 0 : 1);
}
